#pragma once

// The numbers a competition file may hold. Every stored number has the range
// this program can write (a gate number from the gate editor, a clock reading
// within the day, a count from a four-digit field, ...). A file with a number
// outside it was damaged or written by something else; it is refused before
// anything reads it, because such a number could size a table, a loop or an
// allocation (a penalty on gate 8 640 000 would make a gate row that long) or
// overflow a sum of times.

#include "db/Database.h"
#include "host/Error.h"

#include <QString>

#include <vector>

namespace plyx {

// A stored number no screen of the program could have written.
class DamagedValueError : public Error {
public:
    explicit DamagedValueError(const QString& detail);
};

struct StoredRange {
    QString table;
    QString column;
    QString valid;     // SQL condition on the column that holds for every value the program writes
    bool nullable = false;
    QString what;      // the value's name for the user
    QString rangeText; // "от 1 до 15"
};

// Every integer column of the competition file that holds a value rather than
// a row id or a 0/1 flag, with its range.
const std::vector<StoredRange>& competitionRanges();

// Throws DamagedValueError naming the first stored number outside its range,
// or of another type than an integer: "Файл повреждён: номер ворот в штрафе
// слалома — 8640000 (бывает от 1 до 15)". For a file at the latest version.
void checkCompetitionValues(const Database& db);

} // namespace plyx
