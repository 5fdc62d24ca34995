// SPDX-License-Identifier: MIT
#include "quillantra-qt/consent_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "quillantra-qt/internal/qt_testing.h"

namespace quillantra {
namespace {

using Enablement = PluginViewModel::Enablement;

// The title holds markup, so a dialog that read it as rich text would lose the tags and fail the
// comparison. The changed file gives the text its last section.
ConsentText reenableText() {
  const PluginViewModel plugin(PluginIdentifier("com.example.todo"), "Todo <b>Collector</b>", {},
                               "", "1.0.0", "", true, Enablement::needsReenabling,
                               {PluginViewModel::Input::allNotes},
                               {PluginViewModel::Output::changingFile("Todo")});
  return consentText(plugin, {{"main.js", FileChange::Kind::contentChanged}});
}

// Answers the dialog once it is up: `inspect` sees it, then the named button is clicked.
void answerWith(const char* buttonName, const std::function<void(QMessageBox&)>& inspect) {
  // askToEnable blocks in exec, so the answer is queued first and runs inside the dialog's own
  // event loop. The captures are copies because answerWith has returned by then; what inspect
  // itself refers to must live until the dialog closes.
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    inspect(*box);
    for (auto* button : box->buttons()) {
      // The dialog gives its Cancel button no object name, so that one is found by its role.
      const bool wanted = std::string(buttonName) == "cancel"
                              ? box->buttonRole(button) == QMessageBox::RejectRole
                              : button->objectName() == QLatin1String(buttonName);
      if (wanted) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
    // Reached when no button matched: closing the dialog lets exec return, so the test fails on
    // its result instead of hanging.
    box->reject();
  });
}

TEST(ConsentDialogTest, ShowsWhatIsGrantedWithCancelAsTheDefault) {
  testsupport::application();
  const ConsentText text = reenableText();
  answerWith("cancel", [&](QMessageBox& box) {
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.text(),
              "Re-enable \u201CTodo <b>Collector</b>\u201D?\n\nReads:\n  All Notes\nMay Change:\n"
              "  Modifying \u201CTodo\u201D\nChanged files:\n  main.js: content changed");
    // A failed assertion here leaves only this lambda; the click on Cancel still follows.
    ASSERT_NE(box.defaultButton(), nullptr);
    EXPECT_EQ(box.buttonRole(box.defaultButton()), QMessageBox::RejectRole);
    auto* enable = box.findChild<QPushButton*>(QStringLiteral("enableButton"));
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable->text(), "Re-Enable");
    const QImage picture = box.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // The picture is saved only when the environment names a folder; the test passes without one.
    if (const QByteArray folder = qgetenv("QUILLANTRA_SCREENSHOT_DIR"); !folder.isEmpty()) {
      picture.save(QString::fromUtf8(folder) + QStringLiteral("/consent-dialog.png"));
    }
  });
  EXPECT_FALSE(askToEnable(nullptr, text));

  // Each answer serves one dialog, so the second call needs its own.
  answerWith("enableButton", [](QMessageBox&) {});
  EXPECT_TRUE(askToEnable(nullptr, text));
}

}  // namespace
}  // namespace quillantra
