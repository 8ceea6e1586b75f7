/*
 * Finds the line on which a value of a JSON text begins. JsonLine() has a Walker follow the path
 * step by step, skipping the values before the wanted one, and LineAt() turns the byte offset
 * where it stops into a line number. The walker's whole state is the position at_, and each helper
 * expects it on a certain character, so the order of their calls follows the grammar.
 */
#include "ui/JsonLines.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace quintrel {

namespace {

// Walks a text that is known to be valid JSON, so it checks nothing.
class Walker {
public:
  explicit Walker(const QByteArray& text) : text_(text) {}

  qsizetype find(const JsonPath& path) {
    if (text_.startsWith("\xEF\xBB\xBF")) {
      at_ = 3;  // a byte-order mark
    }
    skipSpace();
    for (const JsonStep& step : path) {
      if (const auto* key = std::get_if<QString>(&step)) {
        enterMember(*key);
      } else {
        enterElement(std::get<int>(step));
      }
    }
    return at_;
  }

private:
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  void skipSpace() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') ++at_;
  }

  // At an opening quote; leaves the walker after the closing one.
  QString readString() {
    const qsizetype start = ++at_;
    while (peek() != '"') {
      // A backslash takes the next byte with it, so an escaped quote does not end the string.
      at_ += peek() == '\\' ? 2 : 1;
    }
    const QByteArray inside = text_.mid(start, at_ - start);
    ++at_;
    if (!inside.contains('\\')) {
      return QString::fromUtf8(inside);
    }
    // Escapes, \u included, undone by the reader that reads the document.
    return QJsonDocument::fromJson("[\"" + inside + "\"]").array().at(0).toString();
  }

  void skipValue() {
    const char first = peek();
    if (first == '"') {
      readString();
    } else if (first == '{' || first == '[') {
      const char close = first == '{' ? '}' : ']';
      ++at_;
      skipSpace();
      while (peek() != close) {
        if (first == '{') {
          readString();
          skipSpace();
          ++at_;  // the colon
          skipSpace();
        }
        skipValue();
        skipSpace();
        if (peek() == ',') {
          ++at_;
          skipSpace();
        }
      }
      ++at_;
    } else {
      while (at_ < text_.size() && QByteArrayView(",]} \t\r\n").indexOf(peek()) < 0) ++at_;
    }
  }

  void enterMember(const QString& key) {
    ++at_;  // the brace
    skipSpace();
    qsizetype found = -1;
    while (peek() != '}') {
      const QString name = readString();
      skipSpace();
      ++at_;
      skipSpace();
      if (name == key) {
        // The walk goes on to the closing brace after a match, so that a later member with the
        // same key replaces this one.
        found = at_;
      }
      skipValue();
      skipSpace();
      if (peek() == ',') {
        ++at_;
        skipSpace();
      }
    }
    at_ = found;
  }

  void enterElement(int index) {
    ++at_;  // the bracket
    skipSpace();
    for (int i = 0; i < index; ++i) {
      skipValue();
      skipSpace();
      ++at_;  // the comma
      skipSpace();
    }
  }

  const QByteArray& text_;
  qsizetype at_ = 0;
};

}  // namespace

int LineAt(const QByteArray& text, qsizetype offset) {
  return int(QByteArrayView(text).first(std::clamp(offset, qsizetype(0), text.size())).count('\n')) + 1;
}

int JsonLine(const QByteArray& text, const JsonPath& path) { return LineAt(text, Walker(text).find(path)); }

}  // namespace quintrel
