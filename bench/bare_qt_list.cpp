// SPDX-License-Identifier: MIT
// The floor of a whole process that shows plugin folders' titles: a bare Qt Widgets program
// that reads the title from each folder's manifest.json directly in FOLDER, shows the titles
// sorted in a QListWidget of the given size, and grabs it to a PNG, on the offscreen platform.
// It links Qt and nothing of ours.
//   bare_qt_list FOLDER OUT.png WIDTH HEIGHT

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FOLDER OUT.png WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QListWidget list;
  const QDir root(QString::fromLocal8Bit(argv[1]));
  const auto folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : folders) {
    QFile manifest(root.filePath(name) + QStringLiteral("/manifest.json"));
    if (!manifest.open(QIODevice::ReadOnly)) continue;
    const QString title = QJsonDocument::fromJson(manifest.readAll())
                              .object()
                              .value(QStringLiteral("title"))
                              .toString();
    if (!title.isEmpty()) list.addItem(title);
  }
  if (list.count() == 0) return 1;
  list.sortItems();
  list.resize(std::atoi(argv[3]), std::atoi(argv[4]));
  list.show();
  QCoreApplication::processEvents();
  return list.grab().save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
