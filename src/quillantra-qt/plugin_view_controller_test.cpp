// SPDX-License-Identifier: MIT
#include "quillantra-qt/plugin_view_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTranslator>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <map>
#include <set>

#include "quillantra-qt/plugin_list_view_controller.h"
#include "quillantra-qt/internal/plugin_warning_view.h"
#include "quillantra-qt/qt_localized_strings.h"
#include "quillantra-qt/internal/qt_testing.h"
#include "quillantra-qt/readable_palette.h"
#include "quillantra-qt/shortcut_recorder.h"
#include "quillantra-qt/internal/token_field.h"
#include "quillantra-qt/internal/wrapping_label.h"
#include "quillantra/presentation/sortable.h"
#include "quillantra/presentation/table_localized_strings.h"

namespace quillantra {
namespace {

using Enablement = PluginViewModel::Enablement;
using Input = PluginViewModel::Input;
using Output = PluginViewModel::Output;
using testsupport::child;
using testsupport::MockHandler;
using testsupport::viewModel;

// Gives each test a view that is really on screen at 460 by 420, since focus, key presses and
// layout positions need a shown widget. The destructor removes the installed strings, which
// outlive a single view, so that no test hands its language on to the next.
class PluginViewControllerTest : public testing::Test {
 protected:
  PluginViewControllerTest() {
    view_.resize(460, 420);
    view_.QWidget::show();
  }
  ~PluginViewControllerTest() override { installLocalizedStrings(nullptr); }

  // Declared before view_ because members are built in this order, and no QWidget can be created
  // before the application exists.
  QApplication& application_ = testsupport::application();
  PluginViewController view_;
};

// Takes one plugin through three states and watches the position of a button below the banner,
// which tells whether the layout really made room and closed the gap again.
TEST_F(PluginViewControllerTest, TheBannerTakesItsSpaceAndGivesItBack) {
  auto* banner = child<PluginWarningView>(view_, "warningView");
  auto* uninstall = child<QPushButton>(view_, "uninstallButton");  // shown in every state
  const auto buttonTop = [&] {
    // Layout changes are posted as events; without handling them first, the position would still
    // be the one from before show().
    QCoreApplication::processEvents();
    return uninstall->mapTo(&view_, QPoint(0, 0)).y();
  };
  view_.show(viewModel("p", Enablement::enabled));
  const int withoutBanner = buttonTop();
  EXPECT_TRUE(banner->isHidden());

  view_.show(viewModel("p", Enablement::needsReenabling));
  EXPECT_FALSE(banner->isHidden());
  // At least the banner's height, as the layout may add spacing: with the button at 200 and a
  // banner of 40, any position from 240 on passes.
  EXPECT_GE(buttonTop(), withoutBanner + banner->height());

  view_.show(viewModel("p", Enablement::disabled));
  // Exactly the old position, so no leftover spacing remains where the banner was.
  EXPECT_EQ(buttonTop(), withoutBanner);
}

TEST_F(PluginViewControllerTest, ButtonsBeforeAnyPluginDoNothing) {
  // A strict mock fails the test on any call it was not told to expect, and it is told of none.
  auto handler = std::make_shared<testing::StrictMock<MockHandler>>();
  view_.setEventHandler(handler);
  for (const char* name : {"installButton", "uninstallButton", "enableButton", "disableButton"}) {
    auto* button = child<QPushButton>(view_, name);
    EXPECT_TRUE(button->isHidden()) << name;
    EXPECT_FALSE(button->isEnabled()) << name;
  }
  // Called directly, because a hidden and disabled button cannot be clicked. This shows that the
  // methods themselves check for a plugin and do not rely on the state of the buttons.
  view_.installPlugin();
  view_.uninstallPlugin();
  view_.enablePlugin();
  view_.disablePlugin();
  EXPECT_FALSE(child<WrappingLabel>(view_, "titleLabel")->isEnabled());
  EXPECT_FALSE(child<QKeySequenceEdit>(view_, "shortcutRecordView")->isEnabled());
}

TEST_F(PluginViewControllerTest, TheRecorderReportsTheUsersShortcutsOnly) {
  std::map<std::string, QKeySequence> bound{{"a", QKeySequence(QStringLiteral("Ctrl+K"))}};
  // For a plugin without an entry operator[] creates an empty sequence, so "b" shows an empty
  // field.
  view_.setShortcutProvider([&](const PluginIdentifier& id) { return bound[id.rawValue()]; });
  std::vector<std::pair<std::string, QKeySequence>> reported;
  QObject::connect(&view_, &PluginViewController::shortcutChanged,
                   [&](const PluginIdentifier& id, const QKeySequence& shortcut) {
                     reported.emplace_back(id.rawValue(), shortcut);
                   });
  auto* recorder = child<QKeySequenceEdit>(view_, "shortcutRecordView");
  EXPECT_TRUE(recorder->isClearButtonEnabled());

  view_.show(viewModel("a", Enablement::enabled));
  EXPECT_EQ(recorder->keySequence(), QKeySequence(QStringLiteral("Ctrl+K")));
  // Going from "a" to "b" changes the field from Ctrl+K to empty, the same change that the clear
  // button makes, and still nothing may be reported.
  view_.show(viewModel("b", Enablement::enabled));
  EXPECT_TRUE(recorder->keySequence().isEmpty());
  EXPECT_TRUE(reported.empty());  // showing is not recording

  recorder->setFocus();
  QTest::keyClick(recorder, Qt::Key_J, Qt::ControlModifier);
  // Recording ends when the recorder's pause after the last key has passed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !reported.empty(); }, 20000));
  // Asserted, since back() below must not be called on an empty vector.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported.back().first, "b");
  EXPECT_EQ(reported.back().second, QKeySequence(QStringLiteral("Ctrl+J")));
}

TEST_F(PluginViewControllerTest, LabelsHoldExactlyTheirTextsAndWrapInsideThePane) {
  // 300 equal letters in a row offer no place to break a line, so the label has to break inside
  // the word.
  const QString url = QStringLiteral("https://example.org/") + QString(300, QChar('w')) +
                      QStringLiteral("/word-count/index.html");
  const std::string unbroken(10000, 'x');
  // The long text stands in the title and again in the name of an output, so the labels and the
  // token field are both tried with it.
  view_.show(PluginViewModel(PluginIdentifier("p"), unbroken, {"Grace"},
                             "See " + url.toStdString() + " for more.", "1.0.0", "", true,
                             Enablement::enabled, {}, {Output::changingFile(unbroken)}));
  QCoreApplication::processEvents();
  // 460 is the width of the view: a label that asked for room for its longest word would push the
  // minimum far beyond it.
  EXPECT_LT(view_.minimumSizeHint().width(), 460);
  auto* description = child<WrappingLabel>(view_, "descriptionLabel");
  EXPECT_LE(description->width(), view_.width());
  EXPECT_GT(description->height(), 3 * description->fontMetrics().height());  // it wraps

  // Selecting and copying gives the text exactly: no break character was put into it.
  description->selectAll();
  description->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), "See " + url + " for more.");
  EXPECT_EQ(description->text(), "See " + url + " for more.");

  // Past 4 096 characters the label shows the start and "…"; the whole text is still its own.
  auto* title = child<WrappingLabel>(view_, "titleLabel");
  EXPECT_EQ(title->text().size(), 10000);
  // 4096 letters and the ellipsis make 4097 characters shown, while text() still returns all
  // 10000.
  EXPECT_EQ(title->shownText(), QString(4096, QChar('x')) + QChar(0x2026));
  EXPECT_LE(title->width(), view_.width());
}

// Where each shown line of the label starts and ends, in the label's coordinates.
std::vector<std::pair<qreal, qreal>> shownLines(WrappingLabel& label) {
  std::vector<std::pair<qreal, qreal>> lines;
  // A block is a paragraph, and its layout holds the lines it was wrapped into, so the two loops
  // visit the wrapped lines from top to bottom.
  for (QTextBlock block = label.document()->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      // The natural rectangle covers only the text of the line; the full line rectangle spans the
      // available width and would look the same for either alignment.
      const QRectF rect = layout->lineAt(i).naturalTextRect();
      lines.emplace_back(rect.left(), rect.right());
    }
  }
  return lines;
}

TEST_F(PluginViewControllerTest, RightToLeftTextsAlignRightAndBidiControlsSteerNothing) {
  // An Arabic description starts at the right edge, wraps and ends its last line on the right;
  // a Hebrew title too. A title that would reverse itself ("exe.png" drawn for "gnp.exe") is
  // drawn in its own order, and copying it still gives its characters exactly.
  const std::string arabic =
      "\u0647\u0630\u0627 \u0627\u0644\u0645\u0643\u0648\u0646 \u064A\u062D\u0633\u0628 "
      "\u0627\u0644\u0643\u0644\u0645\u0627\u062A \u0641\u064A \u0627\u0644\u0645\u0644\u0627"
      "\u062D\u0638\u0629 \u0648\u064A\u0639\u0631\u0636 \u0627\u0644\u0646\u062A\u064A\u062C"
      "\u0629.";
  std::string description;
  // Six repeats are enough to wrap in a view 460 wide; the assertion on the number of lines below
  // guards that.
  for (int i = 0; i < 6; ++i) description += arabic + " ";
  const std::string hebrew = "\u05E1\u05E4\u05D9\u05E8\u05EA \u05DE\u05D9\u05DC\u05D9\u05DD";
  // U+202E is the right-to-left override: whatever follows it would be drawn in reverse order.
  const std::string spoof = "Notes \u202Egnp.exe";
  for (const auto& [title, rightToLeft] : {std::pair{hebrew, true}, std::pair{spoof, false}}) {
    view_.show(PluginViewModel(PluginIdentifier("p"), title, {"Grace"}, description, "1.0.0", "",
                               true, Enablement::enabled, {}, {}));
    QCoreApplication::processEvents();
    auto* label = child<WrappingLabel>(view_, "descriptionLabel");
    const auto lines = shownLines(*label);
    ASSERT_GE(lines.size(), 2u) << "the description wraps";
    const qreal width = label->document()->textWidth();
    // Two pixels of tolerance for the rounding of glyph widths.
    for (const auto& [left, right] : lines) EXPECT_NEAR(right, width, 2) << "aligned right";
    // With a width of 400 the last line has to start beyond 100. Were it aligned left, it would
    // start near 0.
    EXPECT_GT(lines.back().first, width / 4) << "the last, short line is on the right";

    auto* titleLabel = child<WrappingLabel>(view_, "titleLabel");
    const auto titleLines = shownLines(*titleLabel);
    ASSERT_EQ(titleLines.size(), 1u);
    const qreal titleWidth = titleLabel->document()->textWidth();
    // Each title must touch exactly one edge, the Hebrew one the right and the other the left.
    // This needs titles shorter than the line, as a full line would touch both.
    EXPECT_EQ(titleLines[0].second > titleWidth - 2, rightToLeft) << title;
    EXPECT_EQ(titleLines[0].first < 2, !rightToLeft) << title;
  }
  auto* title = child<WrappingLabel>(view_, "titleLabel");
  // The loop ended with the override title, so that one is still shown. The override is drawn as
  // U+2060, a word joiner without width or direction, one character for one.
  EXPECT_EQ(title->shownText(), QString::fromUtf8("Notes \u2060gnp.exe"));
  title->selectAll();
  title->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(spoof));
  EXPECT_EQ(title->text(), QString::fromStdString(spoof));
}

TEST_F(PluginViewControllerTest, HostLinesShowWithTheDetailOfTheirPlugin) {
  std::map<std::string, QStringList> lines{
      {"a", {"In use: /plugins/user/a-copy", "It shadows /plugins/user/a"}}};
  // Captures the map by reference, so the change to it further down is what the provider returns
  // at the next question.
  view_.setHostLinesProvider([&](const PluginIdentifier& id) { return lines[id.rawValue()]; });
  auto* area = child<QWidget>(view_, "hostLinesView");
  view_.show(viewModel("a", Enablement::enabled));
  EXPECT_EQ(view_.hostLines(), lines["a"]);
  EXPECT_FALSE(area->isHidden());
  view_.show(viewModel("b", Enablement::enabled));
  // "b" has no entry yet: the lines of "a" must go, and the area around them must be hidden with
  // them.
  EXPECT_TRUE(view_.hostLines().isEmpty());
  EXPECT_TRUE(area->isHidden());
  lines["b"] = {"Signed by Ada"};
  // Changing the map tells the view nothing; the lines are asked for again only by this call or by
  // the next show().
  view_.refreshHostLines();
  EXPECT_EQ(view_.hostLines(), QStringList{"Signed by Ada"});
}

// The recorder's answer to one key press, with the shortcut Ctrl+K kept before it and Ctrl+S
// taken by the host.
TEST_F(PluginViewControllerTest, TheRecorderTakesOneSafeFreeCombinationAndSaysWhyNot) {
  // The same answer for every show, so each case below starts from Ctrl+K, whatever the case
  // before it recorded.
  view_.setShortcutProvider([](const PluginIdentifier&) { return QKeySequence("Ctrl+K"); });
  view_.setTakenShortcutProvider(
      [](const PluginIdentifier&, const QKeySequence& keys) -> std::optional<QString> {
        // Compared with the platform's own Save shortcut, which the case with Ctrl+S below has to
        // meet.
        if (keys == QKeySequence(QKeySequence::Save)) return QStringLiteral("Save");
        return std::nullopt;
      });
  std::vector<QKeySequence> reported;
  QObject::connect(
      &view_, &PluginViewController::shortcutChanged,
      [&](const PluginIdentifier&, const QKeySequence& keys) { reported.push_back(keys); });
  auto* recorder = child<ShortcutRecorder>(view_, "shortcutRecordView");
  auto* message = child<QLabel>(view_, "shortcutMessage");
  // One key press per row. A kept value of Ctrl+K marks a press that must change nothing, with the
  // reason as the message; plain Esc only ends the recording and therefore has no message.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* kept;     // what the field shows afterwards
    const char* message;  // under the field; empty for none
  } cases[] = {
      {Qt::Key_Escape, Qt::NoModifier, "Ctrl+K", ""},
      {Qt::Key_W, Qt::NoModifier, "Ctrl+K",
       "A shortcut needs Ctrl, Alt or Meta; only F1 to F35 may stand alone."},
      {Qt::Key_W, Qt::ShiftModifier, "Ctrl+K",
       "A shortcut needs Ctrl, Alt or Meta; only F1 to F35 may stand alone."},
      {Qt::Key_Return, Qt::NoModifier, "Ctrl+K",
       "A shortcut needs Ctrl, Alt or Meta; only F1 to F35 may stand alone."},
      {Qt::Key_S, Qt::ControlModifier, "Ctrl+K", "Already used by Save."},
      {Qt::Key_Escape, Qt::ControlModifier, "Ctrl+K", "Esc cannot be a shortcut."},
      {Qt::Key_F7, Qt::NoModifier, "F7", ""},
      {Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+J", ""},
  };
  for (const auto& c : cases) {
    // Puts Ctrl+K back after a case that recorded something. It is the same plugin every time, so
    // show() leaves the last message standing, and the recorder's answer to the new key has to
    // replace or clear it.
    view_.show(viewModel("a", Enablement::enabled));
    // After show() and before the key press, so that only what the key causes is counted.
    reported.clear();
    recorder->setFocus();
    QTest::keyClick(recorder, c.key, c.modifiers);
    SCOPED_TRACE(c.kept);
    EXPECT_EQ(recorder->keySequence(), QKeySequence(QString::fromLatin1(c.kept)));
    EXPECT_EQ(message->isHidden(), std::string(c.message).empty());
    EXPECT_EQ(message->text(), QString::fromUtf8(c.message));
    // In the cases with Ctrl+K kept nothing may be reported, not even the restoring of the old
    // value.
    if (std::string(c.kept) == "Ctrl+K") {
      EXPECT_TRUE(reported.empty());
    } else {
      // Taken at once: one combination, no waiting for a second one.
      EXPECT_EQ(reported, std::vector<QKeySequence>{QKeySequence(QString::fromLatin1(c.kept))});
    }
  }
  // A sequence of several combinations is refused by the same rules the host applies at start.
  EXPECT_TRUE(ShortcutRecorder::refusal(QKeySequence("Ctrl+K, Ctrl+L"), {}));
  // An empty sequence is no refusal: it stands for having no shortcut, which the clear button has
  // to be able to set.
  EXPECT_FALSE(ShortcutRecorder::refusal(QKeySequence(), {}));
}

// The contrast of a widget's text as a screenshot shows it: the background is the colour of most
// pixels, the text the pixel that stands out most from it.
double measuredContrast(QWidget& widget) {
  // Counts every colour in a picture of the widget. Smoothed edges give many tones between text
  // and background, but they stand out less than the full text colour, so taking the highest ratio
  // ignores them.
  const QImage picture = widget.grab().toImage();
  std::map<QRgb, int> counts;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
  }
  const QColor background(
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first);
  // 1 is the ratio of a colour with itself, and so the result for a widget with nothing drawn on
  // its background.
  double best = 1;
  for (const auto& [rgb, count] : counts)
    best = std::max(best, contrastRatio(QColor(rgb), background));
  return best;
}

TEST(Contrast, EveryTextOfTheScreenIsReadableInTheThreePalettes) {
  testsupport::application();
  QPalette dark = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
  // Only the active and inactive texts are made light here. The disabled text keeps what the
  // Fusion palette gave it, so the view itself has to make it readable on the dark background.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    dark.setColor(group, QPalette::Window, QColor(0x2B2B2B));
    dark.setColor(group, QPalette::Base, QColor(0x2B2B2B));
    dark.setColor(group, QPalette::WindowText, QColor(0xE6E6E6));
    dark.setColor(group, QPalette::Text, QColor(0xE6E6E6));
  }
  dark.setColor(QPalette::Disabled, QPalette::Window, QColor(0x2B2B2B));
  dark.setColor(QPalette::Disabled, QPalette::Base, QColor(0x2B2B2B));
  const struct {
    const char* name;
    QPalette palette;
  } palettes[] = {
      {"default", QApplication::palette()},
      {"Fusion light", QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette()},
      {"Fusion dark", dark},
  };
  for (const auto& p : palettes) {
    SCOPED_TRACE(p.name);
    QWidget window;
    // Set before the list is created, so that the list and its detail view inherit this palette
    // from the start, as they would in a host's window.
    window.setPalette(p.palette);
    auto* layout = new QVBoxLayout(&window);
    auto* list = new PluginListViewController;
    layout->addWidget(list);
    window.resize(800, 500);
    window.show();
    // One plugin of each kind gives two group headers, and the disabled one is selected because
    // its greyed labels are the hardest to read.
    list->show(PluginOverviewViewModel({viewModel("off", Enablement::disabled, "Disabled Plugin"),
                                        viewModel("on", Enablement::enabled, "Enabled Plugin")},
                                       byTitle));
    ASSERT_TRUE(list->selectPlugin(PluginIdentifier("off")));
    QCoreApplication::processEvents();
    auto* detail = list->pluginDetailViewController();
    // A disabled plugin's labels stay disabled widgets, greyed out but readable.
    for (const char* name :
         {"titleLabel", "authorsLabel", "descriptionLabel", "versionLabel", "releaseDateLabel",
          "inputsCaption", "outputsCaption", "shortcutCaption"}) {
      auto* label = child<QWidget>(*detail, name);
      EXPECT_GE(measuredContrast(*label), 4.5) << name;
    }
    EXPECT_FALSE(child<QWidget>(*detail, "titleLabel")->isEnabled());
    const QPalette shown = detail->palette();
    // Keeps the contrast from being reached by simply giving disabled texts the active colour.
    EXPECT_NE(shown.color(QPalette::Disabled, QPalette::WindowText),
              shown.color(QPalette::Active, QPalette::WindowText));  // still visibly inactive
    // The filter's placeholder and the group headers.
    auto* filter = child<QLineEdit>(*list, "filterField");
    // With no filter text, the placeholder is what the field draws and what gets measured.
    list->setFilterText(QString());
    EXPECT_GE(measuredContrast(*filter), 4.5);
    auto* table = child<QListView>(*list, "tableView");
    // The rows are grouped, so row 0 is a header and not a plugin.
    const QRect header = table->visualRect(table->model()->index(0, 0));
    QWidget* viewport = table->viewport();
    const QImage rows = viewport->grab(header).toImage();
    // measuredContrast takes a widget, so the picture of the header row is put into a label of
    // exactly its size; nothing is scaled, and no other colour gets in.
    QLabel headerShot;
    headerShot.setPixmap(QPixmap::fromImage(rows));
    headerShot.resize(rows.size());
    EXPECT_GE(measuredContrast(headerShot), 4.5);
    // A plugin that reads and changes nothing: both rows say so, muted but readable, and the
    // fields' texts stay empty.
    list->show(PluginOverviewViewModel(
        {PluginViewModel(PluginIdentifier("quiet"), "Quiet", {}, "", "1.0.0", "Mar 4, 2021", true,
                         Enablement::enabled, {}, {})},
        byTitle));
    ASSERT_TRUE(list->selectPlugin(PluginIdentifier("quiet")));
    QCoreApplication::processEvents();
    for (const char* name : {"inputsTokenField", "outputsTokenField"}) {
      auto* field = child<TokenField>(*detail, name);
      EXPECT_EQ(field->text(), QString()) << name;
      EXPECT_EQ(field->placeholderText(), "Nothing") << name;
      EXPECT_EQ(field->accessibleDescription(), "Nothing") << name;
      EXPECT_GE(measuredContrast(*field), 4.5) << name;
    }
  }
  // The measurement itself catches the palette's own disabled grey on its window (1.6:1).
  QLabel greyed(QStringLiteral("Disabled Plugin"));
  // A counter-check: if the measurement gave high values for everything, the expectations above
  // would pass without proving anything. Here a known faint grey has to come out below 2.
  QPalette raw;
  raw.setColor(QPalette::Window, QColor(0xEFEFEF));
  raw.setColor(QPalette::Disabled, QPalette::Window, QColor(0xEFEFEF));
  raw.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xBEBEBE));
  greyed.setPalette(raw);
  greyed.setAutoFillBackground(true);
  // Makes the label draw with the disabled colours set above.
  greyed.setEnabled(false);
  greyed.resize(200, 30);
  EXPECT_LT(measuredContrast(greyed), 2.0);
}

TEST(TokenField, OneTokenPerEntry) {
  testsupport::application();
  struct Case {
    const char* text;
    QStringList tokens;
  };
  const Case cases[] = {
      {"", {}},
      {"All Notes", {"All Notes"}},
      {"All Notes,Selected Text", {"All Notes", "Selected Text"}},
  };
  for (const auto& c : cases) {
    // A new field for each case, so no token of the case before can remain.
    TokenField field;
    field.setText(QString::fromUtf8(c.text));
    // Text that is set is split at the commas: "All Notes,Selected Text" gives two tokens, and an
    // empty text gives none rather than one empty token.
    EXPECT_EQ(field.tokens(), c.tokens) << c.text;
    EXPECT_EQ(field.text(), QString::fromUtf8(c.text));
  }
  TokenField field;
  // The first token holds a comma of its own. If the tokens were joined and split again, there
  // would be three; two shows that they are kept as given.
  field.setTokens({QStringLiteral("Modifying \u201Ca,b\u201D"), QStringLiteral("Inserting Text")});
  EXPECT_EQ(field.tokens().size(), 2);
  // At a width of 60 the two tokens need more rows than at 600, so the field has to ask for more
  // height.
  EXPECT_GT(field.heightForWidth(60), field.heightForWidth(600));  // wraps when narrow
}

TEST(PluginWarningView, YellowWithDarkUnselectableTextOnAnyPalette) {
  testsupport::application();
  PluginWarningView banner;
  // The opposite of what the banner needs, white on black, so colours taken over from the
  // surroundings would fail the checks below.
  QPalette dark;
  dark.setColor(QPalette::Window, Qt::black);
  dark.setColor(QPalette::WindowText, Qt::white);
  banner.setPalette(dark);
  // Both parts hold characters that mean something in rich text, a tag in the title and an
  // ampersand in the body.
  banner.setWarning({"<b>Title</b>: ", "Body & more"});
  banner.resize(300, 60);
  const QImage picture = banner.grab().toImage();
  // A pixel next to the corner, where the background is expected and no letter.
  EXPECT_EQ(picture.pixelColor(1, 1), PluginWarningView::yellow());
  EXPECT_EQ(banner.warningLabel()->palette().color(QPalette::WindowText),
            PluginWarningView::textColor());
  EXPECT_EQ(banner.warningLabel()->textInteractionFlags(), Qt::NoTextInteraction);
  // Translated texts are shown as they stand, never read as markup.
  EXPECT_EQ(banner.warningLabel()->text(), "<b>&lt;b&gt;Title&lt;/b&gt;: </b>Body &amp; more");
}

// Every key that the screen looks up, with its comment, as it asks for them.
class RecordingStrings : public LocalizedStrings {
 public:
  // Returns none for every key, so the screen falls back as it does without a translation. The
  // method is const, yet it can record because the map lies behind a pointer. emplace keeps the
  // first comment when a key is asked for again.
  std::optional<std::string> lookUp(std::string_view key, std::string_view comment) const override {
    seen->emplace(std::string(key), std::string(comment));
    return std::nullopt;
  }
  std::shared_ptr<std::map<std::string, std::string>> seen =
      std::make_shared<std::map<std::string, std::string>>();
};

// source -> (comment, translation) of a catalogue.
std::map<std::string, std::pair<std::string, std::string>> catalogue(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QXmlStreamReader xml(&file);
  std::map<std::string, std::pair<std::string, std::string>> entries;
  std::string source, comment;
  while (!xml.atEnd()) {
    // Only opening tags matter; readElementText then reads on to the matching closing tag.
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("source")) source = xml.readElementText().toStdString();
    if (xml.name() == QLatin1String("extracomment")) {
      comment = xml.readElementText().toStdString();
    }
    if (xml.name() == QLatin1String("translation")) {
      // The entry is stored when the translation is reached, so this relies on source and comment
      // standing before it in each message.
      entries[source] = {comment, xml.readElementText().toStdString()};
    }
  }
  // A broken file also ends the loop, with only part of the entries read; this check tells that
  // apart from a complete catalogue.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return entries;
}

// The whole screen with a plugin of each kind, every input and output, each one selected.
void showEverything(PluginListViewController& list) {
  // With three states and every input and output, each text that depends on a plugin's state or
  // tokens is needed at least once.
  const std::vector<Input> inputs = {Input::selectedNotes, Input::allNotes, Input::selectedText,
                                     Input::currentNoteText};
  const std::vector<Output> outputs = {Output::changingFile("Todo"), Output::newFile(),
                                       Output::insertText()};
  std::vector<PluginViewModel> models;
  for (auto enablement : {Enablement::enabled, Enablement::needsReenabling, Enablement::disabled}) {
    // The name of the state serves as both identifier and title, which lets the German test tell
    // the plugins' own texts from the screen's.
    const std::string id(rawValue(enablement));
    models.emplace_back(PluginIdentifier(id), id, std::vector<std::string>{"Ada"}, "", "1.0.0", "",
                        true, enablement, inputs, outputs);
  }
  list.setLoading(true);
  list.show(PluginOverviewViewModel(models, byTitle));
  list.setLoading(false);
  // The detail view looks up the texts of a state only when such a plugin is shown, so each one is
  // selected in turn. The disabled plugin is selected last and stays so.
  for (const auto& m : models) list.selectPlugin(m.id());
}

TEST(Translations, TheCatalogueHoldsEveryKeyAndTheGermanOneTranslatesIt) {
  testsupport::application();
  auto recording = std::make_shared<RecordingStrings>();
  // Installed before the list is created, because the constructors already look up their fixed
  // texts.
  installLocalizedStrings(recording);
  {
    PluginListViewController list;
    showEverything(list);
  }
  installLocalizedStrings(nullptr);
  // With nothing recorded the loop below would have nothing to check and would pass.
  ASSERT_GE(recording->seen->size(), 20u);

  const auto base = catalogue(QStringLiteral(QUILLANTRA_TS_DIR "/quillantra.ts"));
  const auto german = catalogue(QStringLiteral(QUILLANTRA_TS_DIR "/quillantra_de.ts"));
  for (const auto& [key, comment] : *recording->seen) {
    ASSERT_TRUE(base.contains(key)) << key;
    // The comment is part of the match: one that was changed only in the code, or only in the
    // catalogue, fails here.
    EXPECT_EQ(base.at(key).first, comment) << key;
    ASSERT_TRUE(german.contains(key)) << key;
    EXPECT_FALSE(german.at(key).second.empty()) << key;
  }
  // The loop covers the keys that the screen asked for; equal sizes also catch an entry added to
  // or dropped from just one of the catalogues.
  EXPECT_EQ(base.size(), german.size());
}

TEST(Translations, GermanOnEveryLabelGroupTitleAndButtonOnceInstalled) {
  testsupport::application();
  // Builds a new screen on each call, so the same steps give the English texts first and the
  // German ones after the translator is installed.
  const auto texts = [] {
    PluginListViewController list;
    list.resize(800, 500);
    showEverything(list);
    // Leaves the plugin with the warning selected, so that the banner and the "Re-Enable" title
    // are among the texts collected.
    list.selectPlugin(PluginIdentifier("needsReenabling"));
    std::set<QString> shown;
    for (const auto* label : list.findChildren<QLabel*>()) shown.insert(label->text());
    for (const auto* button : list.findChildren<QPushButton*>()) shown.insert(button->text());
    auto* detail = list.pluginDetailViewController();
    for (const auto* label : detail->findChildren<QLabel*>()) shown.insert(label->text());
    for (const auto* label : detail->findChildren<WrappingLabel*>()) shown.insert(label->text());
    for (const auto* button : detail->findChildren<QPushButton*>()) shown.insert(button->text());
    for (const auto* field : detail->findChildren<TokenField*>()) {
      for (const auto& token : field->tokens()) shown.insert(token);
      shown.insert(field->placeholderText());
    }
    // The rows are painted by a delegate and have no widgets, so their texts are read from the
    // model.
    const auto* model = list.findChild<QListView*>(QStringLiteral("tableView"))->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      shown.insert(model->index(row, 0).data().toString());
    }
    return shown;
  };

  installLocalizedStrings(std::make_shared<QtLocalizedStrings>());
  const auto english = texts();
  // Makes sure that the English texts were really collected; otherwise the last loop, which looks
  // for them in the German set, would pass with nothing to compare.
  for (const char* key :
       {"Enabled Plugins", "Plugins with Warnings", "Disabled Plugins", "Re-Enable", "Disable",
        "Uninstall", "by Ada", "Reads", "All Notes", "Modifying \u201CTodo\u201D", "Nothing"}) {
    EXPECT_TRUE(english.contains(QString::fromUtf8(key))) << key;
  }

  QTranslator translator;
  ASSERT_TRUE(translator.load(QStringLiteral(QUILLANTRA_TRANSLATIONS_DIR "/quillantra_de.qm")));
  QCoreApplication::installTranslator(&translator);
  const auto german = texts();
  // Removed while the translator still exists, as it is a local object, and together with the
  // strings, so that later tests get their texts in English again.
  QCoreApplication::removeTranslator(&translator);
  installLocalizedStrings(nullptr);
  for (const char* text :
       {"Aktivierte Plugins", "Plugins mit Warnungen", "Deaktivierte Plugins", "Erneut aktivieren",
        "Deaktivieren", "Deinstallieren", "von Ada", "Liest", "Darf ändern", "Tastenkürzel",
        "Alle Notizen", "Ändert \u201ETodo\u201C", "Erstellt eine neue Datei", "Nichts"}) {
    EXPECT_TRUE(german.contains(QString::fromUtf8(text))) << text;
  }
  // Finds texts that were never passed to a translation: "Reads" is in the English set and must be
  // missing from the German one. What is skipped would be equal in both languages or is checked
  // elsewhere, such as the version texts and the titles named after a state.
  for (const auto& text : english) {
    // Nothing English is left but the plugins' own texts.
    if (text.isEmpty() || text.startsWith(QLatin1String("v1")) || text == QLatin1String("()") ||
        text == QLatin1String("enabled") || text == QLatin1String("needsReenabling") ||
        text == QLatin1String("disabled") || text.startsWith(QLatin1String("needsReenabling")) ||
        text.startsWith(QLatin1String("<b>"))) {
      continue;
    }
    EXPECT_FALSE(german.contains(text)) << text.toStdString();
  }
}

}  // namespace
}  // namespace quillantra
