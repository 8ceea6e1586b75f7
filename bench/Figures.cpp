/*
 * Collects a benchmark's figures and gives them out as a table and as nested JSON. The add
 * functions append to rows_ in the order of the calls, which is the order of the table;
 * addSpread() also puts the two ends of the spread in extra_, which json() reads after rows_.
 * Text() and Json() turn the same stored value into its two forms, so rounding to decimals touches
 * the table alone.
 */
#include "Figures.h"

#include "LineAnalysis.h"

#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {

std::string Text(const Figures::Value& value, int decimals) {
  if (const auto* number = std::get_if<double>(&value)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, *number);
    return text;
  }
  if (const auto* yes = std::get_if<bool>(&value)) {
    return *yes ? "yes" : "NO";
  }
  return std::get<std::string>(value);
}

QJsonValue Json(const Figures::Value& value) {
  if (const auto* number = std::get_if<double>(&value)) {
    return *number;
  }
  if (const auto* yes = std::get_if<bool>(&value)) {
    return *yes;
  }
  return QString::fromStdString(std::get<std::string>(value));
}

// Puts value at the dotted path under object.
void Insert(QJsonObject& object, const QString& path, const QJsonValue& value) {
  const qsizetype dot = path.indexOf(QLatin1Char('.'));
  if (dot < 0) {
    object.insert(path, value);
    return;
  }
  const QString head = path.left(dot);
  // object.value() gives a copy, so the changed inner object has to be put back. For "a.b.c" this
  // goes down through "a" and "b", sets "c", and stores each level again on the way up; a level
  // not there yet starts empty.
  QJsonObject inner = object.value(head).toObject();
  Insert(inner, path.mid(dot + 1), value);
  object.insert(head, inner);
}

}  // namespace

Spread SpreadOf(std::vector<double> samples) {
  if (samples.empty()) {
    return {};
  }
  const auto [least, most] = std::minmax_element(samples.begin(), samples.end());
  return {*least, Percentile(samples, 0.5), *most};
}

// The empty key is what marks a heading for print() and json().
void Figures::section(const std::string& title) { rows_.push_back({{}, title, {}, {}, 0, {}}); }

void Figures::add(const std::string& key, const std::string& label, Value value, const std::string& unit,
                  int decimals) {
  rows_.push_back({key, label, std::move(value), unit, decimals, {}});
}

void Figures::addSpread(const std::string& key, const std::string& label, std::vector<double> samples,
                        const std::string& unit, int decimals) {
  // Samples 1, 2 and 4 with one decimal show 2.0 and the note "(1.0 .. 4.0)".
  const Spread spread = SpreadOf(std::move(samples));
  char note[160];
  std::snprintf(note, sizeof note, "(%s .. %s)", Text(spread.min, decimals).c_str(),
                Text(spread.max, decimals).c_str());
  rows_.push_back({key, label, spread.median, unit, decimals, note});
  extra_.push_back({key + "_min", {}, spread.min, {}, decimals, {}});
  extra_.push_back({key + "_max", {}, spread.max, {}, decimals, {}});
}

void Figures::print() const {
  for (const Row& row : rows_) {
    if (row.key.empty()) {
      // A blank line goes before each heading except one that opens the table.
      std::printf("%s%s\n", &row == &rows_.front() ? "" : "\n", row.label.c_str());
      continue;
    }
    const std::string shown = row.unit.empty() ? row.note : row.unit + (row.note.empty() ? "" : " " + row.note);
    std::printf("  %-40s %12s %-24s [%s]\n", row.label.c_str(), Text(row.value, row.decimals).c_str(), shown.c_str(),
                row.key.c_str());
  }
}

QJsonObject Figures::json() const {
  QJsonObject object;
  for (const std::vector<Row>* rows : {&rows_, &extra_}) {
    for (const Row& row : *rows) {
      if (!row.key.empty()) {
        Insert(object, QString::fromStdString(row.key), Json(row.value));
      }
    }
  }
  return object;
}
