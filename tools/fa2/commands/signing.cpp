/*
 * Signs a finished image by running an author's command on a scratch copy, and accepts what it
 * writes only after checks. SignImage requires both placeholders, makes a SigningFolder, writes
 * the unsigned image through writeUnsigned, runs the command with the quoted paths put in, and
 * then has SignedImageProblem check the result's length, signature, PE checksum and package, the
 * last through SamePackage against the package that was built. Only then is the signed file
 * streamed to takeSigned; every failure throws before takeSigned sees a byte, and the folder is
 * removed with the SigningFolder on every exit.
 */
#include "tools/fa2/commands/signing.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/host/input_file.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/pe/update_image.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder of the system's temporary folder for the two images, removed
// with them whatever happens.
class SigningFolder {
  public:
    SigningFolder()
        : path_(MakeFreshFolder(fs::temp_directory_path(),
                                "fa2-sign-" + std::to_string(ProcessId()) + "-", "to sign in")) {}
    // Errors are swallowed so removal never throws, including when the folder goes while an
    // exception unwinds.
    ~SigningFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    SigningFolder(const SigningFolder&) = delete;
    SigningFolder& operator=(const SigningFolder&) = delete;

    fs::path File(const char* name) const { return path_ / name; }

  private:
    fs::path path_;
};

// The search resumes after the inserted text, so a replacement that contains from is not replaced
// again; SignImage replaces {in} before {out}.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace

namespace {

// Whether the two packages hold the same bytes, read a mebibyte at a time.
bool SamePackage(const PackageFile& a, const PackageFile& b) {
    if (a.length != b.length) {
        return false;
    }
    // Sized for the smaller of the length and a mebibyte; each piece of a is compared with the
    // same range of b, which relies on a's pieces fitting this buffer. After a difference the
    // comparing stops, but at still advances.
    std::vector<uint8_t> piece(std::min<size_t>(b.length, size_t{1} << 20));
    uint64_t at = 0;
    bool same = true;
    a.ForEachPiece([&](std::span<const uint8_t> mine) {
        if (same) {
            b.Read(at, piece.data(), mine.size());
            same = std::equal(mine.begin(), mine.end(), piece.begin());
        }
        at += mine.size();
    });
    return same;
}

// Why the signed image at path cannot be the output, or empty: the checks
// of SignImage, on its headers read from its front and its package read
// where it lies.
std::string SignedImageProblem(const std::string& path, const PackageFile& package) {
    InputFile input(path);
    std::optional<pe::Image> headers;
    uint64_t end = 0;
    // Only the headers are kept: their bytes are dropped, and end records where the headers say
    // the image ends.
    const bool read = ReadImageFromFront(input, [&](const pe::Image& image) {
        end = pe::ImageEnd(image);
        headers = image;
        headers->bytes = {};
    });
    // The whole file is read only here, to name the fault.
    if (!read || end != input.Size()) {
        // Read whole to say what is wrong.
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        if (const std::string length = ImageLengthProblem(bytes); !length.empty()) {
            return "is " + length;
        }
        try {
            pe::ReadImage(bytes);
        } catch (const pe::ImageProblem& problem) {
            return std::string("cannot be read: ") + problem.what();
        }
        return "cannot be read";
    }
    if (!headers->Signed()) {
        return "carries no signature";
    }
    // A zero checksum means none is carried, so the file's checksum is computed only when one is
    // set.
    if (headers->checkSum != 0) {
        const uint32_t computed = FileCheckSum(input, headers->CheckSumOffset());
        if (computed != headers->checkSum) {
            return "has the PE checksum " + HexNumber(headers->checkSum, 8) + ", the file's is " +
                   HexNumber(computed, 8);
        }
    }
    try {
        if (!SamePackage(ReadPackageFile(path), package)) {
            return "does not carry the package that was built";
        }
    } catch (const ToolError& error) {
        return std::string("does not carry the package that was built: ") + error.what();
    }
    return {};
}

} // namespace

void SignImage(const std::string& command,
               const std::function<void(const BytesTaker&)>& writeUnsigned,
               const PackageFile& package, const std::string& output,
               const BytesTaker& takeSigned) {
    if (command.find("{in}") == std::string::npos || command.find("{out}") == std::string::npos) {
        throw ToolError("--sign-command",
                        "must name {in} and {out}, the unsigned image and the signed one");
    }
    const SigningFolder folder;
    const std::string in = Utf8FromPath(folder.File("UNSIGNED.EXE"));
    const std::string out = Utf8FromPath(folder.File("SIGNED.EXE"));
    {
        // The scope closes the unsigned file before the command reads it.
        std::ofstream file(PathFromUtf8(in), std::ios::binary);
        writeUnsigned([&file](std::span<const uint8_t> bytes) {
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        });
        if (!file.flush()) {
            throw ToolError(in, "cannot write the image to sign");
        }
    }
    const int code = RunShellCommand(
        ReplaceAll(ReplaceAll(command, "{in}", ShellQuoted(in)), "{out}", ShellQuoted(out)));
    // Every failure names output, and takeSigned has been given nothing yet.
    if (code != 0) {
        throw ToolError(output, "the sign command failed (exit code " + std::to_string(code) +
                                    "); nothing written");
    }
    std::error_code error;
    if (!fs::is_regular_file(PathFromUtf8(out), error)) {
        throw ToolError(output, "the sign command wrote no file at {out}; nothing written");
    }
    if (const std::string problem = SignedImageProblem(out, package); !problem.empty()) {
        throw ToolError(output, "the signed image " + problem + "; nothing written");
    }
    InputFile signedFile(out);
    ReadFilePieces(signedFile, takeSigned);
}
