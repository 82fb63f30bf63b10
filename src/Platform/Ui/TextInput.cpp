/*
 * Works out the single text replacement between two versions of a text, applies such a
 * replacement, and maps the platform's keyboard, correction, capitalization and return-key
 * settings onto Qt input method hints and enter key types. Applying the edit from
 * textEditBetween(before, after, cursor) to before with applyTextEdit gives back after.
 */
#include "Platform/Ui/TextInput.h"

#include <algorithm>

namespace ui {

std::optional<TextEdit> textEditBetween(const QString& before, const QString& after, int cursor) {
    // Equal texts give no edit at all, not an empty one.
    if (before == after) return std::nullopt;
    const int oldLen = int(before.size());
    const int newLen = int(after.size());
    // Clamping keeps newLen - cursor from going negative, so the tail limit below is never below
    // zero.
    cursor = std::clamp(cursor, 0, newLen);

    // The edit ends at the cursor: the common tail may not reach before it. Take the tail first, then
    // the head, so typing "a" at the front of "aa" reads as an insertion at 0, not at 2.
    const int tailLimit = std::min({oldLen, newLen - cursor});
    // Example with before "aa" and after "aaa": at cursor 1 the tail limit is 2, the tail takes
    // both old characters and the edit is {0,0} with "a". At cursor 3 the tail limit is 0, the
    // head takes 2 and the edit is {2,0} with "a".
    int tail = 0;
    while (tail < tailLimit && before[oldLen - 1 - tail] == after[newLen - 1 - tail]) ++tail;
    // Subtracting the tail keeps the common head and tail from overlapping inside the shorter
    // text.
    const int headLimit = std::min(oldLen, newLen) - tail;
    int head = 0;
    while (head < headLimit && before[head] == after[head]) ++head;

    // Keep surrogate pairs whole on both sides of the change.
    while (head > 0 && before[head - 1].isHighSurrogate()) --head;
    while (tail > 0 && before[oldLen - tail].isLowSurrogate()) --tail;

    TextEdit edit;
    // After the surrogate adjustment, head and tail are still common to both texts, so the range
    // and the replacement stay consistent.
    edit.range = {head, oldLen - head - tail};
    edit.replacement = after.mid(head, newLen - head - tail);
    // Forces an empty, non-null replacement when nothing is inserted, as for a pure deletion.
    if (edit.replacement.isNull()) edit.replacement = QLatin1String("");
    return edit;
}

// Out-of-range edits are pulled into the text. With a text of length 5 and range {7,3}, loc
// becomes 5 and count 0, so the replacement is appended.
QString applyTextEdit(const QString& before, const TextEdit& edit) {
    const int len = int(before.size());
    const int loc = std::clamp(edit.range.location, 0, len);
    const int count = std::clamp(edit.range.length, 0, len - loc);
    QString out = before;
    out.replace(loc, count, edit.replacement);
    return out;
}

// The keyboard type chooses at most one base hint, and the other settings add flags to it. Words
// and Sentences capitalization, and the Default and Yes correction types, add nothing.
Qt::InputMethodHints inputMethodHintsFor(KeyboardType keyboard, AutocorrectionType correction,
                                         AutocapitalizationType capitalization, bool secure) {
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (keyboard) {
        case KeyboardType::Default:
            break;
        case KeyboardType::ASCIICapable:
            hints |= Qt::ImhLatinOnly;
            break;
        case KeyboardType::NumbersAndPunctuation:
            hints |= Qt::ImhPreferNumbers;
            break;
        case KeyboardType::URL:
            hints |= Qt::ImhUrlCharactersOnly;
            break;
        case KeyboardType::NumberPad:
            hints |= Qt::ImhDigitsOnly;
            break;
        case KeyboardType::PhonePad:
            hints |= Qt::ImhDialableCharactersOnly;
            break;
        case KeyboardType::NamePhonePad:
            hints |= Qt::ImhPreferNumbers;
            break;
        case KeyboardType::EmailAddress:
            hints |= Qt::ImhEmailCharactersOnly;
            break;
        case KeyboardType::DecimalPad:
            hints |= Qt::ImhFormattedNumbersOnly;
            break;
    }
    if (correction == AutocorrectionType::No) hints |= Qt::ImhNoPredictiveText;
    if (capitalization == AutocapitalizationType::None) hints |= Qt::ImhNoAutoUppercase;
    if (capitalization == AutocapitalizationType::AllCharacters) hints |= Qt::ImhPreferUppercase;
    // Secure entry hides the text, marks it sensitive and turns off prediction whatever the
    // correction type asks.
    if (secure) hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    return hints;
}

// Several return-key kinds fold onto the few enter key types Qt offers.
Qt::EnterKeyType enterKeyTypeFor(ReturnKeyType type) {
    switch (type) {
        case ReturnKeyType::Default:
            return Qt::EnterKeyDefault;
        case ReturnKeyType::Go:
        case ReturnKeyType::Route:
        case ReturnKeyType::Join:
        case ReturnKeyType::EmergencyCall:
            return Qt::EnterKeyGo;
        case ReturnKeyType::Google:
        case ReturnKeyType::Yahoo:
        case ReturnKeyType::Search:
            return Qt::EnterKeySearch;
        case ReturnKeyType::Next:
            return Qt::EnterKeyNext;
        case ReturnKeyType::Send:
            return Qt::EnterKeySend;
        case ReturnKeyType::Done:
            return Qt::EnterKeyDone;
    }
    // Reached only for values outside the enum.
    return Qt::EnterKeyDefault;
}

}  // namespace ui
