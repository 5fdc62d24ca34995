// SPDX-License-Identifier: MIT
#include "quillantra-qt/plugin_view_controller.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "quillantra-qt/internal/wrapping_label.h"
#include "quillantra-qt/shortcut_recorder.h"
#include "quillantra/presentation/localized_strings.h"
#include "ui_plugin_view_controller.h"

namespace quillantra {

namespace {

// The view models hold their texts as std::string; fromStdString reads the bytes as UTF-8, so a
// text such as "Ändert" reaches the widgets intact.
QString qt(const std::string& text) { return QString::fromStdString(text); }

// Keeps the order and the number of the entries, empty ones included, so one entry becomes one
// token.
QStringList qtList(const std::vector<std::string>& texts) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(texts.size()));
  for (const auto& text : texts) list.push_back(qt(text));
  return list;
}

// Member functions call this as quillantra::apply, because the member apply(const PluginDetail&)
// hides it by name. It writes the hidden flag of the button itself, which apply later reads
// through isHidden() to find the button that is in place, whether or not the window is on screen.
void apply(QPushButton* button, const ButtonState& state) {
  button->setEnabled(state.enabled);
  button->setHidden(state.hidden);
}

}  // namespace

// The state between two calls of show(). detail and pluginIdentifier are written together in
// apply(PluginDetail), so the button actions and the providers get the same plugin that the labels
// describe. The providers may be empty, and each use checks for that first.
struct PluginViewController::Private {
  std::unique_ptr<Ui::PluginViewController> ui = std::make_unique<Ui::PluginViewController>();
  std::shared_ptr<PluginConfigurationEventHandler> eventHandler;
  std::optional<PluginIdentifier> pluginIdentifier;
  PluginDetail detail;
  // The view model is kept beside the detail made from it, because a detail holds finished texts:
  // after a language change a new one has to be derived from here. None until the first show().
  std::optional<PluginViewModel> shown;
  ShortcutProvider shortcutProvider;
  TakenShortcutProvider takenShortcutProvider;
  HostLinesProvider hostLinesProvider;
  // True while this class itself writes to the recorder. setKeySequence signals before it returns,
  // so the flag has to be set around the call for report to tell such a write from a recording.
  bool settingShortcut = false;
  QKeySequence reportedShortcut;  // what the recorder showed or reported last
};

PluginViewController::PluginViewController(QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Private>()) {
  // The widgets become children of this view; the form object only holds pointers to them.
  d_->ui->setupUi(this);
  d_->ui->shortcutRecordView->setClearButtonEnabled(true);

  // Scaled from the font that the form gave the label, so the title follows the user's font size:
  // 10 points become 14.
  QFont titleFont = d_->ui->titleLabel->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  titleFont.setBold(true);
  d_->ui->titleLabel->setFont(titleFont);
  // apply(PluginDetail::loaded()) below hides neither of these two. The identifier was none and
  // stays none, which counts as the same plugin and leaves the message alone, and refreshHostLines
  // returns early when there were no lines and still are none.
  d_->ui->shortcutMessage->hide();
  d_->ui->hostLinesView->hide();

  connect(d_->ui->installButton, &QPushButton::clicked, this, [this] { installPlugin(); });
  connect(d_->ui->uninstallButton, &QPushButton::clicked, this, [this] { uninstallPlugin(); });
  connect(d_->ui->enableButton, &QPushButton::clicked, this, [this] { enablePlugin(); });
  connect(d_->ui->disableButton, &QPushButton::clicked, this, [this] { disablePlugin(); });
  for (QPushButton* button : {d_->ui->installButton, d_->ui->uninstallButton, d_->ui->enableButton,
                              d_->ui->disableButton}) {
    // The filter sees key and mouse events before the button does, so eventFilter can press the
    // button or drop the event.
    button->installEventFilter(this);
  }
  // A recorded combination, or the cleared shortcut, is reported once; showing a plugin's
  // shortcut is not recording.
  const auto report = [this](const QKeySequence& shortcut) {
    // The last check drops a repeat: a cleared field can arrive through both connections below,
    // and the second time it equals what was just reported.
    if (d_->settingShortcut || !d_->pluginIdentifier || shortcut == d_->reportedShortcut) return;
    showShortcutMessage(QString());
    // Stored before the signal goes out, so that a slot which sets off the same value again ends
    // at the check above. It is also the combination that a later refusal puts back.
    d_->reportedShortcut = shortcut;
    emit shortcutChanged(*d_->pluginIdentifier, shortcut);
  };
  connect(d_->ui->shortcutRecordView, &ShortcutRecorder::shortcutRecorded, this, report);
  // This signal also comes for combinations that are not empty; those are left to
  // shortcutRecorded, or a combination would be reported before the recorder has accepted it.
  connect(d_->ui->shortcutRecordView, &QKeySequenceEdit::keySequenceChanged, this,
          [report](const QKeySequence& shortcut) {
            if (shortcut.isEmpty()) report(shortcut);  // the clear button
          });
  connect(d_->ui->shortcutRecordView, &ShortcutRecorder::refused, this, [this](const QString& why) {
    // Esc or a refusal: the field keeps the shortcut it had.
    showShortcutMessage(why);
    // Putting the kept shortcut back is a write by this class, not a recording. With Ctrl+K kept
    // and a refused W, the field ends on Ctrl+K and no shortcutChanged goes out.
    d_->settingShortcut = true;
    d_->ui->shortcutRecordView->setKeySequence(d_->reportedShortcut);
    d_->settingShortcut = false;
  });
  // The provider and the plugin are looked up at each question, so a provider set later, or
  // another plugin shown, needs no new call of setTakenBy. Without either of them the combination
  // counts as free.
  d_->ui->shortcutRecordView->setTakenBy(
      [this](const QKeySequence& keys) -> std::optional<QString> {
        if (!d_->takenShortcutProvider || !d_->pluginIdentifier) return std::nullopt;
        return d_->takenShortcutProvider(*d_->pluginIdentifier, keys);
      });

  // Before apply, which builds the accessible names of the buttons from the texts set here.
  applyStaticTexts();
  apply(PluginDetail::loaded());
}

// d_ is destroyed before the QWidget base deletes the child widgets. A recorder signal arriving in
// between would run a lambda that reads d_, hence the disconnect while both still exist.
PluginViewController::~PluginViewController() {
  // The form goes before the widgets it names, which may still signal (the recorder finishes
  // its editing when it loses the focus on the way out).
  d_->ui->shortcutRecordView->disconnect(this);
}

const std::shared_ptr<PluginConfigurationEventHandler>& PluginViewController::eventHandler() const {
  return d_->eventHandler;
}

void PluginViewController::setEventHandler(
    std::shared_ptr<PluginConfigurationEventHandler> handler) {
  d_->eventHandler = std::move(handler);
}

// Only stored: the recorder asks it at the next apply, so a plugin that is already on screen keeps
// the shortcut it shows until then. setHostLinesProvider, in contrast, takes effect at once.
void PluginViewController::setShortcutProvider(ShortcutProvider provider) {
  d_->shortcutProvider = std::move(provider);
}

void PluginViewController::setTakenShortcutProvider(TakenShortcutProvider provider) {
  d_->takenShortcutProvider = std::move(provider);
}

const std::optional<PluginIdentifier>& PluginViewController::pluginIdentifier() const {
  return d_->pluginIdentifier;
}

const PluginDetail& PluginViewController::detail() const { return d_->detail; }

void PluginViewController::show(const PluginViewModel& plugin) {
  d_->shown = plugin;
  apply(PluginDetail::of(plugin));
}

// Every change of the shown plugin goes through here, from the constructor, show() and changeEvent
// alike. What depends on the earlier state, the focus and the identity of the plugin, is read
// first, before the fields and buttons are overwritten.
void PluginViewController::apply(const PluginDetail& detail) {
  // Enable and Disable swap in place: the focus stays where it was, on the one now there.
  const bool actionFocused = d_->ui->enableButton->hasFocus() || d_->ui->disableButton->hasFocus();
  // Two empty identifiers count as the same plugin. The comparison has to come before the
  // assignment below, after which it would hold every time.
  const bool samePlugin = d_->pluginIdentifier == detail.pluginIdentifier;
  d_->detail = detail;
  d_->pluginIdentifier = detail.pluginIdentifier;
  d_->ui->titleLabel->setText(qt(detail.title));
  d_->ui->descriptionLabel->setText(qt(detail.description));
  d_->ui->authorsLabel->setText(qt(detail.authors));
  d_->ui->versionLabel->setText(qt(detail.version));
  d_->ui->releaseDateLabel->setText(qt(detail.releaseDate));
  // This switches both token fields on, so it must run before the setEnabled calls below, which
  // give them their final state.
  updateSubviewEnablement(detail.informationEnabled);

  // Set even when the banner stays hidden, so that no warning of an earlier plugin is left in it.
  d_->ui->warningView->setWarning(detail.warning);
  d_->ui->warningView->setHidden(!detail.warningShown);
  quillantra::apply(d_->ui->enableButton, detail.enableButton);
  // The only button title that depends on the plugin ("Re-Enable" after a warning), so it comes
  // with the detail and not from applyStaticTexts. It must be set before the accessible names are
  // built from it.
  d_->ui->enableButton->setText(qt(detail.enableButtonTitle));
  quillantra::apply(d_->ui->disableButton, detail.disableButton);
  quillantra::apply(d_->ui->uninstallButton, detail.uninstallButton);

  d_->ui->inputsTokenField->setTokens(qtList(detail.inputTokens));
  d_->ui->outputsTokenField->setTokens(qtList(detail.outputTokens));
  d_->ui->inputsTokenField->setEnabled(detail.tokenFieldsEnabled);
  d_->ui->outputsTokenField->setEnabled(detail.tokenFieldsEnabled);
  quillantra::apply(d_->ui->installButton, detail.installButton);

  // Hiding the focused button makes Qt move the focus away, so it is given back here. If Disable
  // had the focus and the plugin is now disabled, Enable takes it. For another plugin the focus is
  // left where it is, and if both buttons are hidden neither gets it.
  if (actionFocused && samePlugin) {
    QPushButton* inPlace =
        d_->ui->enableButton->isHidden() ? d_->ui->disableButton : d_->ui->enableButton;
    if (!inPlace->isHidden()) inPlace->setFocus(Qt::OtherFocusReason);
  }
  // A refusal stays readable when the same plugin is shown again, for example after a refresh, and
  // goes once another plugin is shown.
  if (!samePlugin) showShortcutMessage(QString());
  refreshHostLines();

  d_->settingShortcut = true;
  // Asked again on every apply, even for the same plugin, so a shortcut that the host changed or
  // rejected meanwhile shows up. It is empty without a plugin or a provider.
  d_->reportedShortcut = d_->pluginIdentifier && d_->shortcutProvider
                             ? d_->shortcutProvider(*d_->pluginIdentifier)
                             : QKeySequence();
  d_->ui->shortcutRecordView->setKeySequence(d_->reportedShortcut);
  d_->settingShortcut = false;

  // Accessible names that say which plugin the buttons act on.
  d_->ui->titleLabel->setAccessibleName(qt(detail.title));
  d_->ui->authorsLabel->setAccessibleName(qt(detail.authors));
  d_->ui->descriptionLabel->setAccessibleName(qt(detail.description));
  d_->ui->versionLabel->setAccessibleName(qt(detail.version));
  d_->ui->releaseDateLabel->setAccessibleName(qt(detail.releaseDate));
  for (QPushButton* button : {d_->ui->enableButton, d_->ui->disableButton, d_->ui->uninstallButton,
                              d_->ui->installButton}) {
    // "Disable" and the title "Word Count" give "Disable Word Count"; without a title the button's
    // text stands alone. Both parts go into one arg call, so a title that contains "%1" is not
    // filled in a second time.
    button->setAccessibleName(detail.title.empty()
                                  ? button->text()
                                  : QStringLiteral("%1 %2").arg(button->text(), qt(detail.title)));
  }
}

void PluginViewController::setHostLinesProvider(HostLinesProvider provider) {
  d_->hostLinesProvider = std::move(provider);
  refreshHostLines();
}

void PluginViewController::refreshHostLines() {
  const QStringList lines = d_->hostLinesProvider && d_->pluginIdentifier
                                ? d_->hostLinesProvider(*d_->pluginIdentifier)
                                : QStringList();
  // Equal lines keep their labels, and with them a text selection the user may have made.
  if (lines == hostLines()) return;
  for (auto* line :
       d_->ui->hostLinesView->findChildren<WrappingLabel*>(Qt::FindDirectChildrenOnly)) {
    // Deleted at once and not with deleteLater: hostLines() reads the children, and would return
    // the old lines along with the new ones until the event loop ran.
    delete line;
  }
  for (const QString& text : lines) {
    auto* line = new WrappingLabel(d_->ui->hostLinesView);
    line->setObjectName(QStringLiteral("hostLine"));
    line->setText(text);
    line->setAccessibleName(text);
    d_->ui->hostLinesView->layout()->addWidget(line);
  }
  d_->ui->hostLinesView->setHidden(lines.isEmpty());
}

// The labels themselves are the record of what is shown; findChildren returns them in the order
// they were created, which is the order of the provider's list.
QStringList PluginViewController::hostLines() const {
  QStringList lines;
  for (auto* line :
       d_->ui->hostLinesView->findChildren<WrappingLabel*>(Qt::FindDirectChildrenOnly)) {
    lines << line->text();
  }
  return lines;
}

void PluginViewController::showShortcutMessage(const QString& text) {
  d_->ui->shortcutMessage->setText(text);
  d_->ui->shortcutMessage->setHidden(text.isEmpty());
}

bool PluginViewController::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QPushButton*>(watched);
  if (button == nullptr) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Repeats of a held key are left out. Otherwise holding Enter on Disable would press it,
      // move the focus to Enable and press that too, switching the plugin back and forth.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat() &&
          button->isEnabled()) {
        button->click();
        // Consumed, so that the button or a dialog around it does not act on the same key press
        // again.
        return true;
      }
      break;
    }
    case QEvent::MouseButtonDblClick:
      // The second press of a double-click: the first one may have swapped the buttons (Disable
      // for Enable), and the one under the pointer now was never aimed at.
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// Sets the texts that are the same for every plugin. The second argument is the comment for
// translators, and the test compares it word for word with the catalogue, so the two have to be
// changed together.
void PluginViewController::applyStaticTexts() {
  const auto text = [](const char* key, const char* comment) {
    return qt(localizedString(key, comment));
  };
  d_->ui->installButton->setText(text("Install", "Quillantra.plugin.installButton title"));
  d_->ui->uninstallButton->setText(text("Uninstall", "Quillantra.plugin.uninstallButton title"));
  d_->ui->disableButton->setText(text("Disable", "Quillantra.plugin.disableButton title"));
  d_->ui->inputsCaption->setText(
      text("Reads", "Quillantra.plugin.inputs caption before the data that a plugin reads"));
  d_->ui->outputsCaption->setText(text(
      "May Change", "Quillantra.plugin.outputs caption before the changes a plugin may ask for"));
  d_->ui->shortcutCaption->setText(
      text("Shortcut", "Quillantra.plugin.shortcut caption before the shortcut recorder"));
  // A plugin that reads or changes nothing: the row says so, while the field's text stays empty.
  const QString nothing = text("Nothing",
                               "Shown for a plugin that reads or changes nothing: a consent line, "
                               "and the empty Reads or May Change row of the detail view");
  d_->ui->inputsTokenField->setPlaceholderText(nothing);
  d_->ui->outputsTokenField->setPlaceholderText(nothing);
  // Copied from the captions, which therefore have to be set first.
  d_->ui->inputsTokenField->setAccessibleName(d_->ui->inputsCaption->text());
  d_->ui->outputsTokenField->setAccessibleName(d_->ui->outputsCaption->text());
  d_->ui->shortcutRecordView->setAccessibleName(d_->ui->shortcutCaption->text());
  d_->ui->warningView->setAccessibleName(
      qt(localizedString("Plugin Integrity Warning: ", "Plugin integrity warning title")));
}

void PluginViewController::changeEvent(QEvent* event) {
  // A translator installed or removed while the view exists: every text is looked up again.
  if (event->type() == QEvent::LanguageChange) {
    applyStaticTexts();
    // Derived again from the view model, since the old detail still holds texts in the former
    // language. Before the first show() the empty state is applied again.
    apply(d_->shown ? PluginDetail::of(*d_->shown) : PluginDetail::loaded());
  }
  QWidget::changeEvent(event);
}

// Leaves both token fields on whatever the argument is; only the labels and the recorder follow
// it. apply sets the token fields afterwards from the detail.
void PluginViewController::updateSubviewEnablement(bool enabled) {
  for (QWidget* label : std::initializer_list<QWidget*>{
           d_->ui->titleLabel, d_->ui->authorsLabel, d_->ui->descriptionLabel, d_->ui->versionLabel,
           d_->ui->releaseDateLabel}) {
    label->setEnabled(enabled);
  }
  d_->ui->inputsTokenField->setEnabled(true);
  d_->ui->outputsTokenField->setEnabled(true);
  d_->ui->shortcutRecordView->setEnabled(enabled);
}

// Like the three actions below, this can be called directly and does not look at the state of its
// button: a handler and a shown plugin are all it asks for, and without either it does nothing.
void PluginViewController::installPlugin() {
  // A copy: the handler may replace itself while it runs.
  if (auto handler = d_->eventHandler; handler && d_->pluginIdentifier) {
    handler->installPlugin(*d_->pluginIdentifier);
  }
}
void PluginViewController::uninstallPlugin() {
  // A copy: the handler may replace itself while it runs.
  if (auto handler = d_->eventHandler; handler && d_->pluginIdentifier) {
    handler->uninstallPlugin(*d_->pluginIdentifier);
  }
}
void PluginViewController::enablePlugin() {
  // A copy: the handler may replace itself while it runs.
  if (auto handler = d_->eventHandler; handler && d_->pluginIdentifier) {
    handler->enablePlugin(*d_->pluginIdentifier);
  }
}
void PluginViewController::disablePlugin() {
  // A copy: the handler may replace itself while it runs.
  if (auto handler = d_->eventHandler; handler && d_->pluginIdentifier) {
    handler->disablePlugin(*d_->pluginIdentifier);
  }
}

}  // namespace quillantra
