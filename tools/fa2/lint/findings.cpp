/*
 * Orders, tests and prints the findings that the checks return. Each FindingGroup has a name in
 * GroupNames, stored at the index equal to its value, and FindingOrderText joins those names into
 * the report order for help text. SortFindings sorts by group, list and number, and because the
 * sort is stable, findings with equal keys keep the order the checks produced them in. Output goes
 * either through FindingsJson as one array of objects, or line by line through PrintFinding.
 * HasLintError tells whether any finding is an error.
 */
#include "tools/fa2/lint/findings.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/json.h"

#include <algorithm>
#include <tuple>

namespace {

// Each group as the help text names it, in report order.
struct GroupName {
    FindingGroup group;
    const char* name;
};
constexpr GroupName GroupNames[] = {
    {FindingGroup::Encodings, "the encodings of UPDATE.INI and SETUP.INI"},
    {FindingGroup::FolderFiles, "a folder's files that cannot be members"},
    {FindingGroup::SetupKeys, "the [SETUP] keys"},
    {FindingGroup::SetupIni, "SETUP.INI"},
    {FindingGroup::Entries, "the UpdateFile and CopyFile keys by number"},
    {FindingGroup::HiddenKeys, "keys never read"},
    {FindingGroup::NothingApplies, "UPDATE (no entry applies)"},
    {FindingGroup::DiskSpace, "RequiredDiskSpace"},
    {FindingGroup::OverwriteOnly, "OverwriteOnly"},
    {FindingGroup::UnusedMembers, "unused members"},
    {FindingGroup::UpdateSize, "the update's size"},
};

constexpr bool NamesFollowTheGroups() {
    for (size_t i = 0; i < std::size(GroupNames); ++i) {
        // Requires entry i to hold the group whose value is i, so a new group needs its name at
        // that place; a mismatch fails the build through the static_assert.
        if (static_cast<size_t>(GroupNames[i].group) != i) {
            return false;
        }
    }
    return true;
}
static_assert(NamesFollowTheGroups(), "GroupNames lists the groups in their order");

} // namespace

std::string FindingOrderText() {
    std::string text;
    for (size_t i = 0; i < std::size(GroupNames); ++i) {
        if (i > 0) {
            // The last name is preceded by ", then ", so three names give "a, b, then c".
            text += i + 1 == std::size(GroupNames) ? ", then " : ", ";
        }
        text += GroupNames[i].name;
    }
    return text;
}

void SortFindings(std::vector<LintFinding>& findings) {
    std::stable_sort(findings.begin(), findings.end(),
                     [](const LintFinding& a, const LintFinding& b) {
                         // Compares group, then list, then number, so entry findings follow list
                         // and key number within their group.
                         return std::tuple(a.order.group, a.order.list, a.order.number) <
                                std::tuple(b.order.group, b.order.list, b.order.number);
                     });
}

bool HasLintError(const std::vector<LintFinding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const LintFinding& finding) { return finding.error; });
}

std::string FindingsJson(const std::vector<LintFinding>& findings) {
    std::vector<std::string> items;
    for (const LintFinding& finding : findings) {
        // Each object's keys are file, key, severity and text, in that order; severity is "error"
        // or "warning".
        items.push_back(JsonObject()
                            .Add("file", JsonString(finding.file))
                            .Add("key", JsonString(finding.key))
                            .Add("severity", JsonString(finding.error ? "error" : "warning"))
                            .Add("text", JsonString(finding.problem))
                            .Text());
    }
    return JsonArray(items);
}

void PrintFinding(const LintFinding& finding) {
    // One line of the form "<key>: error: <problem>", or with "warning:", under the finding's
    // file.
    PrintProblem(finding.file,
                 finding.key + (finding.error ? ": error: " : ": warning: ") + finding.problem);
}
