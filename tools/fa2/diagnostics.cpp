#include "tools/fa2/diagnostics.h"

#include "tools/fa2/shown_text.h"

#include <iostream>

void PrintProblem(const std::string& file, const std::string& message) {
    std::cerr << "fa2: " << ShownName(file) << ": " << ShownText(message) << '\n';
}

void PrintWarning(const std::string& file, const std::string& message) {
    PrintProblem(file, "warning: " + message);
}

void PrintMemberProblem(const std::string& file, const std::string& memberName,
                        const std::string& message) {
    PrintProblem(file, "member " + memberName + ": " + message);
}
