#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

namespace quintrel {

// One step into a JSON document: a member's key or an array's index.
using JsonStep = std::variant<QString, int>;
using JsonPath = QList<JsonStep>;

// The line, from 1, on which a value of a valid JSON text begins. The path
// must lead to a value that is there; where a key repeats, its last member
// counts, as Qt's reader keeps that one.
int JsonLine(const QByteArray& text, const JsonPath& path);

// The line, from 1, that a byte offset falls on.
int LineAt(const QByteArray& text, qsizetype offset);

}  // namespace quintrel
