// The JSON documents of --json held to their schemas in docs/json.md: every
// key a document has is in its command's table with that type, and every
// row of the table turns up in the documents of a few runs.
#include "tests/fa2/tool_runner.h"
#include "tests/support/pe_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace fa2test {
namespace {

// Reads a JSON text strictly enough for a test and gives each value's key
// path ("members[].name") with its type, as the schema tables write them.
class JsonPaths {
  public:
    // Parses the whole text as one value at the empty root path; anything but whitespace after it
    // is an error.
    explicit JsonPaths(const std::string& text) : text_(text) {
        Value("");
        Blanks();
        if (at_ != text_.size()) {
            Fail("text after the document");
        }
    }
    // Maps each key path to every type seen there; a key that is a string in one place and null in
    // another gets both.
    const std::map<std::string, std::set<std::string>>& Types() const { return types_; }
    // Empty when the text parsed; otherwise the first failure with its byte offset.
    const std::string& Error() const { return error_; }

  private:
    // Only the first failure is kept. Moving at_ to the end makes every later Take return false
    // and every Value fail, so each loop ends without more reading.
    void Fail(const std::string& why) {
        if (error_.empty()) {
            error_ = why + " at byte " + std::to_string(at_);
        }
        at_ = text_.size();
    }
    void Blanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
            ++at_;
        }
    }
    // Skips whitespace before comparing, so callers never skip it themselves.
    bool Take(char c) {
        Blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Returns the characters between the quotes as written, with escapes kept undecoded.
    std::string String() {
        if (!Take('"')) {
            Fail("a string expected");
            return {};
        }
        std::string value;
        while (at_ < text_.size() && text_[at_] != '"') {
            const char c = text_[at_++];
            if (static_cast<unsigned char>(c) < 0x20) {
                Fail("a control character in a string");
            } else if (c == '\\') {
                const char escaped = at_ < text_.size() ? text_[at_++] : '\0';
                if (escaped == 'u') {
                    at_ += 4;
                } else if (std::string("\"\\/bfnrt").find(escaped) == std::string::npos) {
                    Fail("a bad escape");
                }
            }
            value += c;
        }
        if (!Take('"')) {
            Fail("an unterminated string");
        }
        return value;
    }
    // Records the type at path and descends: an object key extends the path with '.', an array
    // item with '[]'. For {"members":[{"name":"A"}]} the paths are "" (object), members (array),
    // members[] (object) and members[].name (string).
    void Value(const std::string& path) {
        Blanks();
        const char c = at_ < text_.size() ? text_[at_] : '\0';
        if (c == '{') {
            types_[path].insert("object");
            ++at_;
            if (Take('}')) {
                return;
            }
            do {
                const std::string key = String();
                if (!Take(':')) {
                    Fail("':' expected");
                }
                Value(path.empty() ? key : path + "." + key);
            } while (Take(','));
            if (!Take('}')) {
                Fail("'}' expected");
            }
        } else if (c == '[') {
            types_[path].insert("array");
            ++at_;
            if (Take(']')) {
                return;
            }
            do {
                Value(path + "[]");
            } while (Take(','));
            if (!Take(']')) {
                Fail("']' expected");
            }
        } else if (c == '"') {
            String();
            types_[path].insert("string");
        } else if (text_.compare(at_, 4, "true") == 0 || text_.compare(at_, 5, "false") == 0) {
            at_ += c == 't' ? 4 : 5;
            types_[path].insert("boolean");
        } else if (text_.compare(at_, 4, "null") == 0) {
            at_ += 4;
            types_[path].insert("null");
        } else if (c >= '0' && c <= '9') {
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                ++at_;
            }
            types_[path].insert("number");
        } else {
            Fail("a value expected");
        }
    }

    std::string text_;
    // Offset of the next unread byte of text_.
    size_t at_ = 0;
    std::map<std::string, std::set<std::string>> types_;
    std::string error_;
};

// One table row: the types its type column allows, and whether the key may be absent.
struct SchemaRow {
    std::set<std::string> types; // "string or null": both
    bool sometimes = false;      // "only ...": not in every document
};

// The tables of docs/json.md by command ("list", ...).
std::map<std::string, std::map<std::string, SchemaRow>> ReadSchemas() {
    // FA2_JSON_DOC names the documentation file. If it cannot be read, the map stays empty and the
    // test's count of five tables fails.
    std::ifstream file(FA2_JSON_DOC);
    std::map<std::string, std::map<std::string, SchemaRow>> schemas;
    // A heading such as '## fa2 list --json' opens a command's table; rows before the first
    // heading are ignored.
    const std::regex heading("^## fa2 ([a-z]+) --json$");
    // A row has three cells: the key path in backquotes, its types as words such as 'string or
    // null', and a description.
    const std::regex row("^\\| `([A-Za-z\\[\\].]+)` \\| ([a-z ]+) \\| (.*) \\|$");
    std::string command;
    for (std::string line; std::getline(file, line);) {
        std::smatch match;
        if (std::regex_match(line, match, heading)) {
            command = match[1];
        } else if (!command.empty() && std::regex_match(line, match, row)) {
            SchemaRow& schema = schemas[command][match[1]];
            std::istringstream types(match[2].str());
            for (std::string type; types >> type;) {
                // 'or' only joins types, so 'string or null' gives the set {string, null}.
                if (type != "or") {
                    schema.types.insert(type);
                }
            }
            // A description that starts with 'only ' marks a key that some documents leave out.
            schema.sometimes = match[3].str().rfind("only ", 0) == 0;
        }
    }
    return schemas;
}

class JsonTest : public ToolTest {
  protected:
    // Runs fa2 with --json and holds its document to the command's table;
    // returns the paths it had.
    std::set<std::string> Document(const std::string& command, std::vector<std::string> arguments,
                                   int exitCode) {
        // The command goes first and --json last.
        arguments.insert(arguments.begin(), command);
        arguments.push_back("--json");
        const ToolResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, exitCode) << result.err;
        // The document must be one line ending in a single newline.
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
        const JsonPaths document(result.out);
        EXPECT_EQ(document.Error(), "") << result.out;
        // at throws when the command has no table.
        const std::map<std::string, SchemaRow>& schema = schemas_.at(command);
        std::set<std::string> paths;
        for (const auto& [path, types] : document.Types()) {
            if (path.empty()) {
                EXPECT_EQ(types, std::set<std::string>{"object"});
                continue;
            }
            if (path.ends_with("[]") && types == std::set<std::string>{"object"}) {
                continue; // an array's items: their keys are the rows
            }
            paths.insert(path);
            const auto row = schema.find(path);
            // Any key the table lacks fails the test.
            if (row == schema.end()) {
                ADD_FAILURE() << command << ": \"" << path << "\" is not in docs/json.md";
                continue;
            }
            for (const std::string& type : types) {
                EXPECT_TRUE(row->second.types.contains(type))
                    << command << ": " << path << " is a " << type;
            }
        }
        // Rows that are neither 'only' nor inside an array must appear in every document; an empty
        // array has no item keys. All rows together are checked over several runs by
        // ExpectEveryRowSeen.
        for (const auto& [path, row] : schema) {
            if (!row.sometimes && path.find("[]") == std::string::npos) {
                EXPECT_TRUE(paths.contains(path)) << command << ": no " << path << "\n"
                                                  << result.out;
            }
        }
        return paths;
    }
    // Every row of the command's table turned up in one of the documents.
    void ExpectEveryRowSeen(const std::string& command, const std::set<std::string>& seen) {
        for (const auto& [path, row] : schemas_.at(command)) {
            EXPECT_TRUE(seen.contains(path)) << command << ": no run showed " << path;
        }
    }
    // build needs a stub, so a test executable with program resources is written as stub.exe.
    std::string SaveStub() {
        petest::TestImageOptions options;
        options.resources = petest::ProgramResources();
        WriteBytes(Path("stub.exe"), petest::BuildTestImage(options));
        return "stub.exe";
    }

    // Each test fixture reads the tables afresh.
    std::map<std::string, std::map<std::string, SchemaRow>> schemas_ = ReadSchemas();
};

TEST_F(JsonTest, TheDocumentsAreTheOnesDocumented) {
    ASSERT_EQ(schemas_.size(), 5u) << "docs/json.md: one table for list, test, lint, plan and diff";

    // An update folder, its UPDATE.EXE, and a damaged package.
    fs::create_directories(Path("update"));
    // RequiredDiskSpace=1 is far below A.TXT's 300 bytes, which is what makes lint warn.
    WriteBytes(Path("update/UPDATE.INI"),
               Bytes("[SETUP]\r\nCompanyName=M\r\nGameTitle=G\r\nGameClass=C\r\nGameDir=D\r\n"
                     "[UPDATE]\r\nRequiredDiskSpace=1\r\nUpdateFile00=A.TXT\r\n"));
    WriteBytes(Path("update/A.TXT"), Bytes(std::string(300, 'a')));
    ASSERT_EQ(Run({"build", "UPDATE.EXE", "update", "--stub", SaveStub()}).exitCode, 0);
    std::vector<uint8_t> damaged = WritePackage({Member("B.TXT", "some text here", true)}, true);
    // The directory's size is 5 bytes more than the data decodes to, so test fails on this package
    // with exit code 1.
    PlainEntryOf(damaged, 0).Size += 5;
    const std::string package = SavePackage(damaged);

    std::set<std::string> seen = Document("list", {"UPDATE.EXE"}, 0);
    ExpectEveryRowSeen("list", seen);

    seen = Document("test", {"UPDATE.EXE"}, 0);
    // Each run's paths join seen, so a key that only the damaged package shows still counts.
    seen.merge(Document("test", {package}, 1));
    ExpectEveryRowSeen("test", seen);

    seen = Document("lint", {"update"}, 0); // RequiredDiskSpace is short: a warning
    seen.merge(Document("lint", {"update", "--strict"}, 1));
    ExpectEveryRowSeen("lint", seen);

    const std::string setupIni =
        "[SETUP]\r\nCompanyName=M\r\nGameTitle=G\r\nGameDir=D\r\nGameExe=G.EXE\r\n"
        "UninstExe=U.EXE\r\nSetupBmp=S.BMP\r\nInstallSelects=1\r\nInstallTitle0=All\r\n"
        "InstallFiles0=1:A.DAT\r\nShortcuts=0\r\nGameClass=C\r\nDiskCheckFile1=DISC1.ID\r\n";
    // plan: an update that goes through (an entry written, one passed over,
    // one copied from a disc), one that stops after writing its first entry
    // (the second's member is missing), one refused before writing.
    const auto planFolder = [&](const std::string& name, const std::string& entries) {
        // Each plan folder holds an UPDATE.INI with the given entries plus the members A.TXT and
        // B.TXT. The name is returned so the call can stand as the command's argument.
        fs::create_directories(Path(name));
        WriteBytes(Path(name) / "UPDATE.INI",
                   Bytes("[SETUP]\r\nCompanyName=M\r\nGameTitle=G\r\nGameClass=C\r\n"
                         "GameDir=D\r\n[UPDATE]\r\nRequiredDiskSpace=1000\r\n" +
                         entries));
        WriteBytes(Path(name) / "A.TXT", Bytes("a"));
        WriteBytes(Path(name) / "B.TXT", Bytes("b"));
        return name;
    };
    fs::create_directories(Path("game"));
    WriteBytes(Path("game/SETUP.INI"), Bytes(setupIni));
    // Only this run passes --install-dir, pointing plan at the game folder that holds SETUP.INI.
    seen = Document("plan",
                    {planFolder("goes", "UpdateFile00=A.TXT\r\nUpdateFile01=1,B.TXT\r\n"
                                        "CopyFile00=1:MOVIE\r\n"),
                     "--mode", "0", "--install-dir", "game"},
                    0);
    seen.merge(Document(
        "plan",
        {planFolder("stops", "UpdateFile00=A.TXT\r\nUpdateFile01=MISSING.TXT\r\n"), "--mode", "0"},
        1));
    seen.merge(
        Document("plan", {planFolder("refused", "UpdateFile00=..\\A.TXT\r\n"), "--mode", "0"}, 1));
    ExpectEveryRowSeen("plan", seen);

    for (const char* tree : {"OLD", "NEW"}) {
        fs::create_directories(Path(tree));
        WriteBytes(Path(tree) / "SETUP.INI", Bytes(setupIni));
        // A.DAT holds the tree's own name, so it differs between OLD and NEW and diff has one
        // changed file to write.
        WriteBytes(Path(tree) / "A.DAT", Bytes(tree));
    }
    seen = Document("diff", {"OLD", "NEW", "OUT", "--verify"}, 0);
    ExpectEveryRowSeen("diff", seen);
}

} // namespace
} // namespace fa2test
