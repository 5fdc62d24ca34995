// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace quillantra {

// A read-only row of tokens: it takes its entries joined by commas and shows one rounded token
// per entry, wrapping onto further lines when they do not fit; a token wider than the field is
// elided. An empty text shows no token, only the placeholder text if there is one. Painted by the
// widget, so many tokens make no widgets.
class TokenField : public QWidget {
  Q_OBJECT

 public:
  explicit TokenField(QWidget* parent = nullptr);

  // The comma-joined entries; a comma always separates, and an empty text means no entries.
  void setText(const QString& text);
  // The entries as they are: an entry may hold a comma.
  void setTokens(const QStringList& tokens);
  [[nodiscard]] QString text() const { return text_; }
  [[nodiscard]] const QStringList& tokens() const { return tokens_; }
  // Said in the muted colour while there are no entries ("Nothing"); never part of the text.
  void setPlaceholderText(const QString& text);
  [[nodiscard]] const QString& placeholderText() const { return placeholder_; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Placed {
    QRect rect;
    QString text;
  };
  // The tokens' rectangles for a field of the given width.
  [[nodiscard]] std::vector<Placed> layoutTokens(int width) const;
  [[nodiscard]] int tokenHeight() const;

  QString text_;
  QStringList tokens_;
  QString placeholder_;
};

}  // namespace quillantra
