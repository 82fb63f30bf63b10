#pragma once

#include <QString>

#include "Platform/Ui/WeakDelegate.h"

// What the search screen's lists tell their owner. A pick carries the row's code (a developer code or ""),
// its text and its search type (0 keyword, 1 developer, 2 tag).
class HotClickTableThenShearchDelegate : public ui::DelegateTarget {
public:
    virtual void ClickTable(const QString& code, const QString& companyname, int searchtype) = 0;
};

class HistoryClickTableThenShearchDelegate : public ui::DelegateTarget {
public:
    virtual void ClickTable(const QString& code, const QString& companyname, int searchtype) = 0;
};

class LinkClickTableThenShearchDelegate : public ui::DelegateTarget {
public:
    virtual void ClickTable(const QString& code, const QString& companyname, int searchtype) = 0;
    virtual void hideKeyboard() = 0;
    // The text now in the keyword field: a suggestion reply for any other text is stale.
    virtual QString currentSearchText() const = 0;
};

// Told by the result list when a result is picked (the protocol hideKeyBoardDelegate; C++ cannot give a
// class and its member one name).
class HideKeyBoardDelegate : public ui::DelegateTarget {
public:
    virtual void hideKeyBoardDelegate() = 0;
};

// The search types of rows, the history and the result list.
namespace search_type {
inline constexpr int kKeyword = 0;
inline constexpr int kDeveloper = 1;
inline constexpr int kTag = 2;
}  // namespace search_type
