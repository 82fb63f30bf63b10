#pragma once

#include <QString>
#include <Qt>

#include <optional>

namespace ui {

// A span of text in UTF-16 code units, as the platform counts text positions.
struct TextRange {
    int location = 0;
    int length = 0;
    friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
};

// One change of a text: the range of the old text replaced and what replaced it.
struct TextEdit {
    TextRange range;
    QString replacement;
};

// The single replacement that turns before into after. cursor is the insertion point in after once the
// edit is made; it places the change where repeated characters leave the position open ("aa" -> "aaa").
// Ranges never split a surrogate pair. Absent when the texts are equal.
std::optional<TextEdit> textEditBetween(const QString& before, const QString& after, int cursor);

// before with the edit applied (range clamped to the text).
QString applyTextEdit(const QString& before, const TextEdit& edit);

// Hints for the input method; a desktop keyboard types anything, an input method may adapt.
enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    DecimalPad,
};

enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

enum class AutocorrectionType { Default, No, Yes };

enum class AutocapitalizationType { None, Words, Sentences, AllCharacters };

// When an overlay of a text field (clear button, left view) shows.
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

enum class TextFieldBorderStyle { None, Line, Bezel, RoundedRect };

Qt::InputMethodHints inputMethodHintsFor(KeyboardType keyboard, AutocorrectionType correction,
                                         AutocapitalizationType capitalization, bool secure);
Qt::EnterKeyType enterKeyTypeFor(ReturnKeyType type);

}  // namespace ui
