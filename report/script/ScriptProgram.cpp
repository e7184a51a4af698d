#include "report/script/ScriptProgram.h"

bool ScriptProgram::isEmpty() const
{
    if (!routines.empty() || !variables.empty() || !constants.empty())
        return false;
    return !main || main->statements.empty() ||
           std::all_of(main->statements.begin(), main->statements.end(),
                       [](const auto& s) { return s->kind == ScriptStatement::Kind::Empty; });
}

void ScriptProgram::lineColumn(int position, int* line, int* column) const
{
    const int end = qBound(0, position, int(text.size()));
    int l = 1;
    int start = 0;
    for (int i = 0; i < end; ++i) {
        if (text.at(i) == QLatin1Char('\n')) {
            ++l;
            start = i + 1;
        }
    }
    *line = l;
    *column = end - start + 1;
}
