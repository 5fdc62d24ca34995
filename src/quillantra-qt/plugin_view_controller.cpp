// SPDX-License-Identifier: MIT
#include "quillantra-qt/plugin_view_controller.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "quillantra-qt/shortcut_recorder.h"
#include "quillantra-qt/internal/wrapping_label.h"
#include "quillantra/presentation/localized_strings.h"
#include "ui_plugin_view_controller.h"

namespace quillantra {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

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
  ui_->shortcutMessage->hide();
  ui_->hostLinesView->hide();

  connect(ui_->installButton, &QPushButton::clicked, this, [this] { installPlugin(); });
  connect(ui_->uninstallButton, &QPushButton::clicked, this, [this] { uninstallPlugin(); });
  connect(ui_->enableButton, &QPushButton::clicked, this, [this] { enablePlugin(); });
  connect(ui_->disableButton, &QPushButton::clicked, this, [this] { disablePlugin(); });
  for (QPushButton* button :
       {ui_->installButton, ui_->uninstallButton, ui_->enableButton, ui_->disableButton}) {
    button->installEventFilter(this);
  }
  // A recorded combination, or the cleared shortcut, is reported once; showing a plugin's
  // shortcut is not recording.
  const auto report = [this](const QKeySequence& shortcut) {
    if (settingShortcut_ || !pluginIdentifier_ || shortcut == reportedShortcut_) return;
    showShortcutMessage(QString());
    reportedShortcut_ = shortcut;
    emit shortcutChanged(*pluginIdentifier_, shortcut);
  };
  connect(ui_->shortcutRecordView, &ShortcutRecorder::shortcutRecorded, this, report);
  connect(ui_->shortcutRecordView, &QKeySequenceEdit::keySequenceChanged, this,
          [report](const QKeySequence& shortcut) {
            if (shortcut.isEmpty()) report(shortcut);  // the clear button
          });
  connect(ui_->shortcutRecordView, &ShortcutRecorder::refused, this, [this](const QString& why) {
    // Esc or a refusal: the field keeps the shortcut it had.
    showShortcutMessage(why);
    settingShortcut_ = true;
    ui_->shortcutRecordView->setKeySequence(reportedShortcut_);
    settingShortcut_ = false;
  });
  ui_->shortcutRecordView->setTakenBy([this](const QKeySequence& keys) -> std::optional<QString> {
    if (!takenShortcutProvider_ || !pluginIdentifier_) return std::nullopt;
    return takenShortcutProvider_(*pluginIdentifier_, keys);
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
  // Enable and Disable swap in place: the focus stays where it was, on the one now there.
  const bool actionFocused = ui_->enableButton->hasFocus() || ui_->disableButton->hasFocus();
  const bool samePlugin = pluginIdentifier_ == detail.pluginIdentifier;
  detail_ = detail;
  pluginIdentifier_ = detail.pluginIdentifier;
  ui_->titleLabel->setText(qt(detail.title));
  ui_->descriptionLabel->setText(qt(detail.description));
  ui_->authorsLabel->setText(qt(detail.authors));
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

  if (actionFocused && samePlugin) {
    QPushButton* inPlace = ui_->enableButton->isHidden() ? ui_->disableButton : ui_->enableButton;
    if (!inPlace->isHidden()) inPlace->setFocus(Qt::OtherFocusReason);
  }
  if (!samePlugin) showShortcutMessage(QString());
  refreshHostLines();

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

void PluginViewController::setHostLinesProvider(HostLinesProvider provider) {
  hostLinesProvider_ = std::move(provider);
  refreshHostLines();
}

void PluginViewController::refreshHostLines() {
  const QStringList lines = hostLinesProvider_ && pluginIdentifier_
                                ? hostLinesProvider_(*pluginIdentifier_)
                                : QStringList();
  if (lines == hostLines()) return;
  for (auto* line : ui_->hostLinesView->findChildren<WrappingLabel*>(Qt::FindDirectChildrenOnly)) {
    delete line;
  }
  for (const QString& text : lines) {
    auto* line = new WrappingLabel(ui_->hostLinesView);
    line->setObjectName(QStringLiteral("hostLine"));
    line->setText(text);
    line->setAccessibleName(text);
    ui_->hostLinesView->layout()->addWidget(line);
  }
  ui_->hostLinesView->setHidden(lines.isEmpty());
}

QStringList PluginViewController::hostLines() const {
  QStringList lines;
  for (auto* line : ui_->hostLinesView->findChildren<WrappingLabel*>(Qt::FindDirectChildrenOnly)) {
    lines << line->text();
  }
  return lines;
}

void PluginViewController::showShortcutMessage(const QString& text) {
  ui_->shortcutMessage->setText(text);
  ui_->shortcutMessage->setHidden(text.isEmpty());
}

bool PluginViewController::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QPushButton*>(watched);
  if (button == nullptr) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat() &&
          button->isEnabled()) {
        button->click();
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
  for (QWidget* label :
       std::initializer_list<QWidget*>{ui_->titleLabel, ui_->authorsLabel, ui_->descriptionLabel,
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
