#pragma once

#include <QJsonObject>

#include <string>
#include <variant>
#include <vector>

// The one list of a benchmark's figures: the printed table and the JSON are
// both made from it, so neither can show a figure the other lacks. Every
// row of the table ends with its figure's place in the JSON.
class Figures {
public:
  using Value = std::variant<double, bool, std::string>;

  // A heading in the table; no place in the JSON.
  void section(const std::string& title);
  // key is a dotted path into the JSON ("panel.cadence.frames").
  void add(const std::string& key, const std::string& label, Value value, const std::string& unit = {},
           int decimals = 3);
  // The median at key, the least and the most at key_min and key_max, and
  // all three in one row.
  void addSpread(const std::string& key, const std::string& label, std::vector<double> samples,
                 const std::string& unit = {}, int decimals = 3);

  void print() const;
  QJsonObject json() const;

private:
  struct Row {
    std::string key;  // empty for a heading
    std::string label;
    Value value;
    std::string unit;
    int decimals = 3;
    std::string note;  // shown after the unit, not in the JSON
  };
  std::vector<Row> rows_;
  std::vector<Row> extra_;  // in the JSON only: the ends of each spread
};

struct Spread {
  double min = 0;
  double median = 0;
  double max = 0;
};
// Nearest-rank median, as every percentile here; zeros for no samples.
Spread SpreadOf(std::vector<double> samples);
