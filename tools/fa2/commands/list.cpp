// fa2 list: the directory, one member per line.
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/json.h"
#include "tools/fa2/package/filetime.h"
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/package_file.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

namespace {

// json switches the output from one tab-separated line per member to one JSON document.
struct ListOptions {
    std::string path;
    bool json = false;
};

void RunList(const ListOptions& options) {
    // ReadPackageFile takes a package or an UPDATE.EXE; members are printed in directory order,
    // unsorted.
    const PackageFile file = ReadPackageFile(options.path);
    std::vector<std::string> members;
    for (const PackageEntry& entry : ReadDirectory(file).Entries()) {
        // A member is compressed when the MemberCompressed bit of its flags is set; size and
        // stored size are printed as the directory gives them.
        const bool compressed = (entry.EntryFlags & MemberCompressed) != 0;
        if (options.json) {
            // Each member becomes an object text, collected so that the whole list is printed as
            // one document after the loop.
            members.push_back(JsonObject()
                                  .Add("name", JsonString(DisplayName(EntryName(entry))))
                                  .Add("size", JsonNumber(entry.Size))
                                  .Add("storedSize", JsonNumber(entry.StoredSize))
                                  .Add("compressed", JsonBool(compressed))
                                  .Add("time", JsonString(FormatFileTime(entry.Timestamp)))
                                  .Text());
            continue;
        }
        // Names go through DisplayName here as in the JSON branch, so both outputs show a member's
        // name alike.
        std::cout << DisplayName(EntryName(entry)) << '\t' << entry.Size << '\t' << entry.StoredSize
                  << '\t' << (compressed ? "compressed" : "stored") << '\t'
                  << FormatFileTime(entry.Timestamp) << '\n';
    }
    if (options.json) {
        PrintJson(
            JsonObject().Add("file", JsonString(options.path)).Add("members", JsonArray(members)));
    }
}

} // namespace

void AddListCommand(CLI::App& app) {
    // Shared with the callback because CLI11 fills these fields after this function returns.
    auto options = std::make_shared<ListOptions>();
    CLI::App* command = app.add_subcommand("list", "List the members of a package.");
    command->footer("One line per member, in directory order, fields separated by tabs: "
                    "name (UTF-8), size, stored size, 'compressed' or 'stored', and the timestamp "
                    "in UTC as ISO 8601 (2024-05-01T12:34:56Z; fractions of a second appear only "
                    "when nonzero, e.g. 2024-05-01T12:34:56.25Z). Given an UPDATE.EXE whose "
                    "integrity record \"UPDATE\" 103 does not match its package, lists nothing "
                    "and exits 1, as the updater refuses to run it.");
    command->add_option("PACKAGE", options->path, "the package file, or an UPDATE.EXE")->required();
    command->add_flag("--json", options->json, JsonHelp);
    command->callback([options] { RunList(*options); });
}
