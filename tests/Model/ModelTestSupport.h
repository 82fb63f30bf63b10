#pragma once

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <ostream>

#include "Model/CatalogueHooks.h"

// Readable failure messages for texts (null shown apart from empty).
inline void PrintTo(const QString& text, std::ostream* os) {
    if (text.isNull())
        *os << "<null QString>";
    else
        *os << '"' << text.toStdString() << '"';
}

namespace modeltest {

inline QJsonObject json(const char* text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// Every test starts and ends with no hooks installed.
class HooksTest : public ::testing::Test {
protected:
    void SetUp() override { catalogueHooks() = CatalogueHooks{}; }
    void TearDown() override { catalogueHooks() = CatalogueHooks{}; }
};

}  // namespace modeltest
