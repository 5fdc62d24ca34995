// SPDX-License-Identifier: MIT
#include "quillantra-qt/plugin_table_model.h"

#include <QTextBoundaryFinder>

namespace quillantra {

namespace {

// Past this many characters a title is shown cut, ending in "…": laying out a title of a
// megabyte for every repaint of its row stalls the list, and no row shows that much.
constexpr qsizetype kMaxShownCharacters = 4096;

QString cutForDisplay(const QString& text) {
  if (text.size() <= kMaxShownCharacters) return text;
  // The boundaries of a short piece only: a cluster is never this long.
  const QString start = text.left(kMaxShownCharacters + 64);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, start);
  graphemes.setPosition(kMaxShownCharacters);
  if (!graphemes.isAtBoundary()) graphemes.toPreviousBoundary();
  return start.left(std::max<qsizetype>(graphemes.position(), 0)) + QChar(0x2026);
}

// A row is one line: each line break (CR LF counting as one) becomes a space.
QString oneLine(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == 0x0b || u == 0x0c || u == 0x85 ||
        c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      c = QLatin1Char(' ');
    }
  }
  return text;
}

// The row's text with a long title cut; the warning marker after the title stays.
QString shownText(const PluginTableItem& item) {
  const std::string text = item.text();
  const auto* model = item.pluginViewModel();
  if (model == nullptr || !text.starts_with(model->title())) {
    return cutForDisplay(QString::fromStdString(text));
  }
  return cutForDisplay(QString::fromStdString(model->title())) +
         QString::fromStdString(text.substr(model->title().size()));
}

}  // namespace

const QString& PluginTableModel::pluginCellView() {
  static const QString identifier = QStringLiteral("Quillantra.pluginCellView");
  return identifier;
}

const QString& PluginTableModel::groupCellView() {
  static const QString identifier = QStringLiteral("Quillantra.groupCellView");
  return identifier;
}

PluginTableModel::PluginTableModel(QObject* parent) : QAbstractListModel(parent) {}

void PluginTableModel::setItems(std::vector<PluginTableItem> items) {
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

int PluginTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(items_.size());
}

QVariant PluginTableModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const PluginTableItem* item = itemAt(items_, index.row());
  if (item == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
      return oneLine(shownText(*item));
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
      return shownText(*item);
    case CellIdentifierRole:
      return item->isGroup() ? groupCellView() : pluginCellView();
    case IsGroupRole:
      return item->isGroup();
    case PluginIdentifierRole:
      if (const auto* model = item->pluginViewModel()) {
        return QString::fromStdString(model->id().rawValue());
      }
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags PluginTableModel::flags(const QModelIndex& index) const {
  const PluginTableItem* item = index.isValid() ? itemAt(items_, index.row()) : nullptr;
  if (item == nullptr) return Qt::NoItemFlags;
  // A header is no stop for the arrow keys, the mouse or the current-row frame.
  if (item->isGroup()) return Qt::ItemNeverHasChildren;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace quillantra
