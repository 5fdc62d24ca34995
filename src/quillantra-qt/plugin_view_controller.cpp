// SPDX-License-Identifier: MIT
#include "quillantra-qt/plugin_view_controller.h"

#include <QEvent>
#include <QPushButton>
#include <QTextBoundaryFinder>

#include "quillantra/presentation/localized_strings.h"
#include "ui_plugin_view_controller.h"

namespace quillantra {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The text with a break opportunity (a zero-width space) after every 40 characters of a run
// that has none, so that a label wraps an unbroken run of any length instead of cutting it
// off. Only grapheme boundaries are used; ordinary texts come back unchanged.
QString breakable(const QString& text) {
  constexpr int longestRun = 40;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  QString result;
  int run = 0;
  int start = 0;
  for (int end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
    const QString grapheme = text.mid(start, end - start);
    const bool breaks = grapheme.at(0).isSpace() || grapheme == QStringLiteral("-");
    if (!breaks && run == longestRun) {
      result += QChar(0x200B);
      run = 0;
    }
    result += grapheme;
    run = breaks ? 0 : run + 1;
    start = end;
  }
  return result;
}

QStringList qtList(const std::vector<std::string>& texts) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(texts.size()));
  for (const auto& text : texts) list.push_back(qt(text));
  return list;
}

void apply(QPushButton* button, const ButtonState& state) {
  button->setEnabled(state.enabled);
  button->setHidden(state.hidden);
}

}  // namespace

PluginViewController::PluginViewController(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::PluginViewController>()) {
  ui_->setupUi(this);
  ui_->shortcutRecordView->setClearButtonEnabled(true);

  QFont titleFont = ui_->titleLabel->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  titleFont.setBold(true);
  ui_->titleLabel->setFont(titleFont);
  for (QLabel* label : {ui_->titleLabel, ui_->authorsLabel, ui_->descriptionLabel}) {
    // Long texts wrap inside the pane instead of widening it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

  connect(ui_->installButton, &QPushButton::clicked, this, [this] { installPlugin(); });
  connect(ui_->uninstallButton, &QPushButton::clicked, this, [this] { uninstallPlugin(); });
  connect(ui_->enableButton, &QPushButton::clicked, this, [this] { enablePlugin(); });
  connect(ui_->disableButton, &QPushButton::clicked, this, [this] { disablePlugin(); });
  // A recording ends with editingFinished; the clear button only changes the sequence. Each
  // change is reported once, whichever signal brings it.
  const auto report = [this] {
    const QKeySequence shortcut = ui_->shortcutRecordView->keySequence();
    if (settingShortcut_ || !pluginIdentifier_ || shortcut == reportedShortcut_) return;
    reportedShortcut_ = shortcut;
    emit shortcutChanged(*pluginIdentifier_, shortcut);
  };
  connect(ui_->shortcutRecordView, &QKeySequenceEdit::editingFinished, this, report);
  connect(ui_->shortcutRecordView, &QKeySequenceEdit::keySequenceChanged, this,
          [this, report](const QKeySequence& shortcut) {
            if (shortcut.isEmpty()) report();
          });

  applyStaticTexts();
  apply(PluginDetail::loaded());
}

PluginViewController::~PluginViewController() {
  // The form goes before the widgets it names, which may still signal (the recorder finishes
  // its editing when it loses the focus on the way out).
  ui_->shortcutRecordView->disconnect(this);
}

void PluginViewController::show(const PluginViewModel& plugin) {
  shown_ = plugin;
  apply(PluginDetail::of(plugin));
}

void PluginViewController::apply(const PluginDetail& detail) {
  detail_ = detail;
  pluginIdentifier_ = detail.pluginIdentifier;
  ui_->titleLabel->setText(breakable(qt(detail.title)));
  ui_->descriptionLabel->setText(breakable(qt(detail.description)));
  ui_->authorsLabel->setText(breakable(qt(detail.authors)));
  ui_->versionLabel->setText(qt(detail.version));
  ui_->releaseDateLabel->setText(qt(detail.releaseDate));
  updateSubviewEnablement(detail.informationEnabled);

  ui_->warningView->setWarning(detail.warning);
  ui_->warningView->setHidden(!detail.warningShown);
  quillantra::apply(ui_->enableButton, detail.enableButton);
  ui_->enableButton->setText(qt(detail.enableButtonTitle));
  quillantra::apply(ui_->disableButton, detail.disableButton);
  quillantra::apply(ui_->uninstallButton, detail.uninstallButton);

  ui_->inputsTokenField->setTokens(qtList(detail.inputTokens));
  ui_->outputsTokenField->setTokens(qtList(detail.outputTokens));
  ui_->inputsTokenField->setEnabled(detail.tokenFieldsEnabled);
  ui_->outputsTokenField->setEnabled(detail.tokenFieldsEnabled);
  quillantra::apply(ui_->installButton, detail.installButton);

  settingShortcut_ = true;
  reportedShortcut_ = pluginIdentifier_ && shortcutProvider_ ? shortcutProvider_(*pluginIdentifier_)
                                                             : QKeySequence();
  ui_->shortcutRecordView->setKeySequence(reportedShortcut_);
  settingShortcut_ = false;

  // Accessible names that say which plugin the buttons act on.
  ui_->titleLabel->setAccessibleName(qt(detail.title));
  ui_->authorsLabel->setAccessibleName(qt(detail.authors));
  ui_->descriptionLabel->setAccessibleName(qt(detail.description));
  ui_->versionLabel->setAccessibleName(qt(detail.version));
  ui_->releaseDateLabel->setAccessibleName(qt(detail.releaseDate));
  for (QPushButton* button :
       {ui_->enableButton, ui_->disableButton, ui_->uninstallButton, ui_->installButton}) {
    button->setAccessibleName(detail.title.empty()
                                  ? button->text()
                                  : QStringLiteral("%1 %2").arg(button->text(), qt(detail.title)));
  }
}

void PluginViewController::applyStaticTexts() {
  const auto text = [](const char* key, const char* comment) {
    return qt(localizedString(key, comment));
  };
  ui_->installButton->setText(text("Install", "Quillantra.plugin.installButton title"));
  ui_->uninstallButton->setText(text("Uninstall", "Quillantra.plugin.uninstallButton title"));
  ui_->disableButton->setText(text("Disable", "Quillantra.plugin.disableButton title"));
  ui_->inputsCaption->setText(
      text("Reads", "Quillantra.plugin.inputs caption before the data that a plugin reads"));
  ui_->outputsCaption->setText(text(
      "May Change", "Quillantra.plugin.outputs caption before the changes a plugin may ask for"));
  ui_->shortcutCaption->setText(
      text("Shortcut", "Quillantra.plugin.shortcut caption before the shortcut recorder"));
  ui_->inputsTokenField->setAccessibleName(ui_->inputsCaption->text());
  ui_->outputsTokenField->setAccessibleName(ui_->outputsCaption->text());
  ui_->shortcutRecordView->setAccessibleName(ui_->shortcutCaption->text());
  ui_->warningView->setAccessibleName(
      qt(localizedString("Plugin Integrity Warning: ", "Plugin integrity warning title")));
}

void PluginViewController::changeEvent(QEvent* event) {
  // A translator installed or removed while the view exists: every text is looked up again.
  if (event->type() == QEvent::LanguageChange) {
    applyStaticTexts();
    apply(shown_ ? PluginDetail::of(*shown_) : PluginDetail::loaded());
  }
  QWidget::changeEvent(event);
}

void PluginViewController::updateSubviewEnablement(bool enabled) {
  for (QWidget* label : {ui_->titleLabel, ui_->authorsLabel, ui_->descriptionLabel,
                         ui_->versionLabel, ui_->releaseDateLabel}) {
    label->setEnabled(enabled);
  }
  ui_->inputsTokenField->setEnabled(true);
  ui_->outputsTokenField->setEnabled(true);
  ui_->shortcutRecordView->setEnabled(enabled);
}

void PluginViewController::installPlugin() {
  // A copy: the handler may replace itself while it runs.
  if (auto handler = eventHandler_; handler && pluginIdentifier_) {
    handler->installPlugin(*pluginIdentifier_);
  }
}
void PluginViewController::uninstallPlugin() {
  // A copy: the handler may replace itself while it runs.
  if (auto handler = eventHandler_; handler && pluginIdentifier_) {
    handler->uninstallPlugin(*pluginIdentifier_);
  }
}
void PluginViewController::enablePlugin() {
  // A copy: the handler may replace itself while it runs.
  if (auto handler = eventHandler_; handler && pluginIdentifier_) {
    handler->enablePlugin(*pluginIdentifier_);
  }
}
void PluginViewController::disablePlugin() {
  // A copy: the handler may replace itself while it runs.
  if (auto handler = eventHandler_; handler && pluginIdentifier_) {
    handler->disablePlugin(*pluginIdentifier_);
  }
}

}  // namespace quillantra
