// SPDX-License-Identifier: MIT
#include "quillantra-qt/plugin_list_view_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "quillantra-qt/internal/empty_view_controller.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra-qt/internal/qt_testing.h"
#include "quillantra/presentation/sortable.h"

namespace quillantra {
namespace {

using Enablement = PluginViewModel::Enablement;
using testsupport::child;
using testsupport::MockHandler;
using testsupport::viewModel;

// A host in miniature: it keeps the plugins' enablements and, on every request, shows the
// fresh overview as a store's delegate would.
class Host : public PluginConfigurationEventHandler {
 public:
  // Holds the list by plain reference while the list holds this handler strongly, so there is no
  // ownership cycle; the list must outlive every call made here.
  Host(PluginListViewController& list, std::vector<PluginViewModel> models)
      : list_(list), models_(std::move(models)) {}

  void enablePlugin(const PluginIdentifier& identifier) override {
    set(identifier, Enablement::enabled);
  }
  void disablePlugin(const PluginIdentifier& identifier) override {
    set(identifier, Enablement::disabled);
  }
  // No test presses Uninstall with a Host as the handler, so these two requests change nothing and
  // show nothing.
  void installPlugin(const PluginIdentifier&) override {}
  void uninstallPlugin(const PluginIdentifier&) override {}

  // The models are passed without a move, because set() needs them again at the next request.
  void showOverview() { list_.show(PluginOverviewViewModel(models_, byTitle)); }

 private:
  // Replaces the matching entry with one that differs only in its enablement, then shows the
  // overview even if no entry matched. This runs inside the button's click, so the list has to
  // cope with show() being called while it is still handling that click.
  void set(const PluginIdentifier& identifier, Enablement enablement) {
    for (auto& m : models_) {
      if (m.id() == identifier) {
        m = PluginViewModel(m.id(), m.title(), m.authors(), m.description(), m.version(),
                            m.releaseDate(), m.isDeletable(), enablement, m.inputs(), m.outputs());
      }
    }
    showOverview();
  }

  PluginListViewController& list_;
  std::vector<PluginViewModel> models_;
};

class PluginListViewControllerTest : public testing::Test {
 protected:
  // The window gets a size and is shown before any test runs, because clickRow() aims at the pixel
  // rectangles that the view has laid out.
  PluginListViewControllerTest() {
    list_.resize(800, 500);
    list_.QWidget::show();
    tableView_ = child<QListView>(list_, "tableView");
    // Checks the model through every change that the test makes.
    tester_ = std::make_unique<QAbstractItemModelTester>(
        tableView_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  }

  void show(std::vector<PluginViewModel> models) {
    list_.show(PluginOverviewViewModel(std::move(models), byTitle));
  }

  // Rows are counted as the view shows them, headers included. visualRect() answers in viewport
  // coordinates, which is why the click goes to the viewport and not to the view itself.
  void clickRow(int row) {
    const QRect rect = tableView_->visualRect(tableView_->model()->index(row, 0));
    QTest::mouseClick(tableView_->viewport(), Qt::LeftButton, {}, rect.center());
  }

  // Reads the display texts through the model, so group headers appear among the plugins in their
  // shown order.
  std::vector<std::string> rows() const {
    std::vector<std::string> texts;
    const auto* model = tableView_->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      texts.push_back(model->index(row, 0).data().toString().toStdString());
    }
    return texts;
  }

  PluginViewController& detail() { return *list_.pluginDetailViewController(); }
  // Compares pointers: whatever the detail area shows other than the detail view counts as empty.
  // detail() itself can be called in both states.
  bool detailIsEmpty() { return list_.activeViewController() != &detail(); }
  QPushButton* button(const char* name) { return child<QPushButton>(detail(), name); }

  // Declared first, so that the application object is there before list_ is constructed; Qt allows
  // no widget without one.
  QApplication& application_ = testsupport::application();
  PluginListViewController list_;
  QListView* tableView_ = nullptr;
  // Declared last and therefore destroyed first, while the model it watches still exists.
  std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(PluginListViewControllerTest, AClickOnEnableReachesTheHandlerWithTheShownPlugin) {
  auto handler = std::make_shared<testing::StrictMock<MockHandler>>();
  list_.setEventHandler(handler);
  show({viewModel("org.example.a", Enablement::disabled, "Alpha"),
        viewModel("org.example.b", Enablement::disabled, "Beta")});
  ASSERT_EQ(rows(),
            (std::vector<std::string>{"Enabled Plugins", "Disabled Plugins", "Alpha", "Beta"}));
  // Rows 0 and 1 are the two headers and row 2 is Alpha, so row 3 is Beta. The expectation is set
  // only after this click: the strict mock would fail the test if merely selecting a plugin called
  // the handler.
  clickRow(3);
  ASSERT_FALSE(detailIsEmpty());
  EXPECT_CALL(*handler, enablePlugin(PluginIdentifier("org.example.b")));
  QTest::mouseClick(button("enableButton"), Qt::LeftButton);
}

TEST_F(PluginListViewControllerTest, EnabledPluginStaysSelectedAtItsNewRowWithTheFreshDetail) {
  auto host =
      std::make_shared<Host>(list_, std::vector{viewModel("a", Enablement::disabled, "Alpha"),
                                                viewModel("b", Enablement::disabled, "Beta")});
  list_.setEventHandler(host);
  host->showOverview();
  clickRow(3);  // Beta
  QTest::mouseClick(button("enableButton"), Qt::LeftButton);

  // The click went through the handler to Host::set() and back into show(). Beta left the disabled
  // group at row 3 and now stands under the first header at row 1; the selection has to follow the
  // identifier, not the row number.
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"Enabled Plugins", "Beta", "Disabled Plugins", "Alpha"}));
  EXPECT_EQ(list_.selectedPlugin(), PluginIdentifier("b"));
  EXPECT_EQ(list_.pluginTableViewController()->selectedRow(), 1);
  EXPECT_EQ(detail().detail().disableButton, (ButtonState{true, false}));
  EXPECT_TRUE(button("enableButton")->isHidden());
  EXPECT_FALSE(button("disableButton")->isHidden());

  // And back, with the keyboard: Tab from the list reaches the button, Space presses it.
  list_.activateWindow();
  // Keyboard focus works only in an active window, and the window system may grant that late.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&list_));
  tableView_->setFocus();
  // The number of Tab stops between the list and the button is left open; the limit of 10 ends the
  // loop when the button is never reached, and the assertion after it then reports that.
  for (int i = 0; i < 10 && QApplication::focusWidget() != button("disableButton"); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  ASSERT_EQ(QApplication::focusWidget(), button("disableButton"));
  QTest::keyClick(button("disableButton"), Qt::Key_Space);
  // Disabled again, Beta is back behind both headers and Alpha: row 3.
  EXPECT_EQ(list_.pluginTableViewController()->selectedRow(), 3);
  EXPECT_EQ(detail().detail().enableButtonTitle, "Enable");
}

TEST_F(PluginListViewControllerTest, GroupRowsAndVanishedPluginsShowTheEmptyDetail) {
  show({viewModel("a", Enablement::enabled, "Alpha"), viewModel("b", Enablement::enabled)});
  EXPECT_TRUE(detailIsEmpty());  // before any selection
  clickRow(1);
  EXPECT_FALSE(detailIsEmpty());
  clickRow(0);  // the header is no row to select: the plugin stays selected
  EXPECT_EQ(list_.selectedPlugin(), PluginIdentifier("a"));
  EXPECT_FALSE(detailIsEmpty());
  // Unlike the click on the header, which left Alpha selected, this call clears the selection.
  list_.pluginTableViewController()->selectRow(0);  // asked for in code, it selects nothing
  EXPECT_EQ(list_.selectedPlugin(), std::nullopt);
  EXPECT_TRUE(detailIsEmpty());
  clickRow(1);
  // The selected identifier is missing from the new overview, so the selection must end instead of
  // passing to the plugin that now stands at row 1.
  show({viewModel("b", Enablement::enabled)});  // Alpha is gone
  EXPECT_TRUE(detailIsEmpty());
  EXPECT_EQ(list_.pluginTableViewController()->selectedRow(), -1);
}

TEST_F(PluginListViewControllerTest, TheHandlerMayBeSetAndClearedAfterTheDetailExists) {
  show({viewModel("a", Enablement::enabled)});
  clickRow(1);
  QTest::mouseClick(button("disableButton"), Qt::LeftButton);  // no handler: nothing

  auto handler = std::make_shared<testing::StrictMock<MockHandler>>();
  list_.setEventHandler(handler);
  EXPECT_EQ(list_.eventHandler(), handler);
  // Expects exactly one call. The click after the handler is cleared would be a second one and
  // fail the test; the local pointer keeps the mock alive to notice it.
  EXPECT_CALL(*handler, disablePlugin(PluginIdentifier("a")));
  QTest::mouseClick(button("disableButton"), Qt::LeftButton);

  list_.setEventHandler(nullptr);
  QTest::mouseClick(button("disableButton"), Qt::LeftButton);
}

TEST_F(PluginListViewControllerTest, TheDetailAreaHoldsOneChildWhateverIsSelected) {
  show({viewModel("a", Enablement::enabled, "Alpha"), viewModel("b", Enablement::enabled)});
  auto* container = child(list_, "detailContainerView");
  // Counts direct children as well as layout items, since a view taken out of the layout could
  // still be a child of the container.
  const auto children = [&] {
    return container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size();
  };
  // Goes from the empty view to a plugin, to another one, to the same one again, twice to the
  // header, which keeps the selection, and back to the first plugin.
  for (int row : {1, 2, 2, 0, 0, 1}) {
    clickRow(row);
    EXPECT_EQ(children(), 1) << "row " << row;
    EXPECT_EQ(container->layout()->count(), 1) << "row " << row;
    EXPECT_EQ(list_.activeViewController()->parentWidget(), container);
  }
  EXPECT_EQ(detail().pluginIdentifier(), PluginIdentifier("a"));
}

TEST_F(PluginListViewControllerTest, FilterKeepsTheGroupsAndTheSelectionRules) {
  show({viewModel("a", Enablement::enabled, "Word Count"),
        viewModel("b", Enablement::disabled, "Title Case"),
        viewModel("c", Enablement::disabled, "Word Index")});
  auto* filter = child<QLineEdit>(list_, "filterField");
  // Rows: 0 header, 1 Word Count, 2 header, 3 Title Case, 4 Word Index.
  clickRow(4);  // Word Index
  // Lower-case input finds "Word", so the filter ignores case. Word Index moves from row 4 to row
  // 3 and stays selected.
  QTest::keyClicks(filter, "word");
  EXPECT_EQ(rows(), (std::vector<std::string>{"Enabled Plugins", "Word Count", "Disabled Plugins",
                                              "Word Index"}));
  EXPECT_EQ(list_.selectedPlugin(), PluginIdentifier("c"));
  // Typing appends, so the filter is now "word count". That hides the selected Word Index, which
  // ends the selection; the disabled group loses its header with its last row, while the enabled
  // group's header stays even when empty.
  QTest::keyClicks(filter, " count");
  EXPECT_EQ(rows(), (std::vector<std::string>{"Enabled Plugins", "Word Count"}));
  EXPECT_TRUE(detailIsEmpty());
  // No match at all: the header row stays, and a line over the list says so.
  auto* noMatch = list_.findChild<QLabel*>("noMatchLabel");
  ASSERT_NE(noMatch, nullptr);
  EXPECT_TRUE(noMatch->isHidden());
  filter->clear();
  QTest::keyClicks(filter, "nothing like it");
  EXPECT_EQ(rows(), (std::vector<std::string>{"Enabled Plugins"}));
  EXPECT_FALSE(noMatch->isHidden());
  EXPECT_EQ(noMatch->text(), "No plugins match");
  filter->clear();
  EXPECT_TRUE(noMatch->isHidden());
  // Two headers and three plugins.
  EXPECT_EQ(rows().size(), 5u);
  // Loaded again while the rows are shown: the line is said below them, covering none.
  list_.setLoading(true);
  EXPECT_FALSE(noMatch->isHidden());
  // The same label serves both messages, so loading shows it again although the filter is empty.
  EXPECT_EQ(noMatch->text(), "Loading plugins\u2026");
  for (int row = 0; row < static_cast<int>(rows().size()); ++row) {
    EXPECT_FALSE(
        noMatch->geometry().intersects(tableView_->visualRect(tableView_->model()->index(row, 0))))
        << row;
  }
  list_.setLoading(false);
  EXPECT_TRUE(noMatch->isHidden());

  // Down from the filter goes into the list and selects its first plugin.
  filter->setFocus();
  QTest::keyClick(filter, Qt::Key_Down);
  EXPECT_EQ(list_.selectedPlugin(), PluginIdentifier("a"));
  // The arrow keys step over the group headers, both ways.
  QTest::keyClick(tableView_, Qt::Key_Down);
  EXPECT_EQ(list_.selectedPlugin(), PluginIdentifier("b"));
  EXPECT_FALSE(detailIsEmpty());
  QTest::keyClick(tableView_, Qt::Key_Up);
  EXPECT_EQ(list_.selectedPlugin(), PluginIdentifier("a"));
  // Only the header at row 0 is above the first plugin, so the selection stays where it is.
  QTest::keyClick(tableView_, Qt::Key_Up);
  EXPECT_EQ(list_.selectedPlugin(), PluginIdentifier("a"));
}

TEST_F(PluginListViewControllerTest, ManyPluginsMakeNoWidgetPerRow) {
  std::vector<PluginViewModel> models;
  for (int i = 0; i < 10000; ++i) {
    models.push_back(viewModel("p" + std::to_string(i),
                               i % 3 == 0 ? Enablement::enabled : Enablement::disabled));
  }
  const auto widgetsBefore = list_.findChildren<QWidget*>().size();
  show(std::move(models));
  // 3,334 enabled plugins (0, 3, ... 9999), 6,666 disabled ones and two headers.
  EXPECT_EQ(tableView_->model()->rowCount(), 10002);
  EXPECT_EQ(list_.findChildren<QWidget*>().size(), widgetsBefore);
  // Brings the last rows into view and lets them paint, so that widgets made only on display would
  // be counted too.
  tableView_->scrollToBottom();
  QCoreApplication::processEvents();
  EXPECT_EQ(list_.findChildren<QWidget*>().size(), widgetsBefore);
}

TEST_F(PluginListViewControllerTest, RowsAreOneLineAndNameTheirKind) {
  show({viewModel("a", Enablement::needsReenabling, "Two\nLines")});
  const auto* model = tableView_->model();
  // The enabled header and the warnings header take rows 0 and 1, which puts the plugin at row 2.
  // The tool tip keeps the line break that the display text turns into a space.
  EXPECT_EQ(model->index(2, 0).data().toString(), QString::fromUtf8("Two Lines  \u26A0\uFE0F"));
  EXPECT_EQ(model->index(2, 0).data(Qt::ToolTipRole).toString(),
            QString::fromUtf8("Two\nLines  \u26A0\uFE0F"));

  // Every kind of line break is one space; a title past 4 096 characters is shown cut, on a
  // whole character, and keeps its warning marker; bidi controls steer nothing (an override
  // would draw "exe.png" and carry the marker to the other side); the view model keeps the whole
  // title.
  const std::string flags = std::string(4095, 'x') + "\U0001F1E9\U0001F1EA" + std::string(10, 'y');
  struct Case {
    std::string title;
    QString shown;
  };
  // "\r\n" counts as one break and gives one space. Each bidi control is replaced one for one by
  // U+2060, which has no width, and the Hebrew letter between two of them stays.
  const Case cases[] = {
      {"a\r\nb\rc\vd\fe\u0085f\u2028g\u2029h", "a b c d e f g h"},
      {std::string(5000, 't'), QString(4096, QChar('t')) + QChar(0x2026)},
      {flags, QString(4095, QChar('x')) + QChar(0x2026)},
      {"Notes \u202Egnp.exe", QString::fromUtf8("Notes \u2060gnp.exe")},
      {"\u2067\u05D0\u2069 \u200F\u061Cb\u202A",
       QString::fromUtf8("\u2060\u05D0\u2060 \u2060\u2060b\u2060")},
  };
  for (const Case& c : cases) {
    show({viewModel("a", Enablement::needsReenabling, c.title)});
    EXPECT_EQ(model->index(2, 0).data().toString(), c.shown + QString::fromUtf8("  \u26A0\uFE0F"));
    EXPECT_EQ(list_.viewModel().broken()[0].title(), c.title);
  }
  EXPECT_EQ(model->index(0, 0).data(PluginTableModel::CellIdentifierRole).toString(),
            "Quillantra.groupCellView");
  EXPECT_EQ(model->index(2, 0).data(PluginTableModel::CellIdentifierRole).toString(),
            "Quillantra.pluginCellView");
  EXPECT_EQ(tableView_->sizeHintForRow(2), tableView_->sizeHintForRow(0));
}

// With nothing selected, the list that gets the focus marks no row (the view makes the first
// row current, but that row is not chosen); the first arrow key selects a row and shows it.
TEST_F(PluginListViewControllerTest, AFocusedListWithNothingSelectedMarksNoRow) {
  show({viewModel("a", Enablement::disabled, "Alpha"),
        viewModel("b", Enablement::disabled, "Beta")});
  list_.activateWindow();
  tableView_->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tableView_->hasFocus(); }, 10000));
  ASSERT_EQ(tableView_->currentIndex().row(), 2) << "the first plugin row is current";
  ASSERT_TRUE(detailIsEmpty());
  // The far end of the row, where no text is: the list's own background, or the selection.
  const auto rowEnd = [&](int row) {
    // Lets pending repaints happen first, so that the picture shows the current selection.
    QCoreApplication::processEvents();
    const QRect rect = tableView_->visualRect(tableView_->model()->index(row, 0));
    const QImage shot = tableView_->viewport()->grab(rect).toImage();
    return shot.pixelColor(shot.width() - 4, shot.height() / 2);
  };
  // The active colours apply because the list has the focus in an active window.
  const QPalette palette = tableView_->palette();
  // Within a few steps per channel: a style may shade its selection.
  const auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
  };
  EXPECT_EQ(rowEnd(2), palette.color(QPalette::Active, QPalette::Base));

  QTest::keyClick(tableView_, Qt::Key_Down);
  EXPECT_EQ(tableView_->selectionModel()->selectedRows().size(), 1);
  EXPECT_FALSE(detailIsEmpty());
  // The row is read from the selection, because the test does not fix which row the first arrow
  // key picks.
  const int selected = tableView_->selectionModel()->selectedRows().front().row();
  EXPECT_TRUE(near(rowEnd(selected), palette.color(QPalette::Active, QPalette::Highlight)))
      << rowEnd(selected).name().toStdString();
}

}  // namespace
}  // namespace quillantra
