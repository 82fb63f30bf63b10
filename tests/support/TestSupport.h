#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// Each test gets a fresh sandbox home; the shared scheduler is reset (timers cancelled, real clock).
class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString home() const { return home_.path(); }

    // Switches the shared scheduler to its manual clock for this test.
    void useManualClock();

private:
    QTemporaryDir home_;
};

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Runs the event loop for ms milliseconds (for checking that something does NOT happen).
void spinFor(int ms);

// Folder for screenshots and other artefacts a person may look at.
QString outputDir(const QString& sub = {});

}  // namespace testsupport
