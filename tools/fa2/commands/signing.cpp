#include "tools/fa2/commands/signing.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/pe/update_image.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A folder of the system's temporary folder for the two images, removed
// with them whatever happens.
class SigningFolder {
  public:
    SigningFolder()
        : path_(MakeFreshFolder(fs::temp_directory_path(),
                                "fa2-sign-" + std::to_string(ProcessId()) + "-", "to sign in")) {}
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

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace

std::vector<uint8_t> SignImage(const std::string& command, std::span<const uint8_t> image,
                               const std::vector<uint8_t>& package, const std::string& output) {
    if (command.find("{in}") == std::string::npos || command.find("{out}") == std::string::npos) {
        throw ToolError("--sign-command",
                        "must name {in} and {out}, the unsigned image and the signed one");
    }
    const SigningFolder folder;
    const std::string in = Utf8FromPath(folder.File("UNSIGNED.EXE"));
    const std::string out = Utf8FromPath(folder.File("SIGNED.EXE"));
    {
        std::ofstream file(PathFromUtf8(in), std::ios::binary);
        file.write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        if (!file.flush()) {
            throw ToolError(in, "cannot write the image to sign");
        }
    }
    const int code = RunShellCommand(
        ReplaceAll(ReplaceAll(command, "{in}", ShellQuoted(in)), "{out}", ShellQuoted(out)));
    if (code != 0) {
        throw ToolError(output, "the sign command failed (exit code " + std::to_string(code) +
                                    "); nothing written");
    }
    std::error_code error;
    if (!fs::is_regular_file(PathFromUtf8(out), error)) {
        throw ToolError(output, "the sign command wrote no file at {out}; nothing written");
    }
    std::vector<uint8_t> signedImage = ReadWholeFile(out);
    const auto refuse = [&](const std::string& why) {
        throw ToolError(output, "the signed image " + why + "; nothing written");
    };
    if (const std::string length = ImageLengthProblem(signedImage); !length.empty()) {
        refuse("is " + length);
    }
    try {
        const pe::Image signedHeaders = pe::ReadImage(signedImage);
        if (!signedHeaders.Signed()) {
            refuse("carries no signature");
        }
        if (signedHeaders.checkSum != 0) {
            const uint32_t computed =
                pe::ComputeCheckSum(signedImage, signedHeaders.CheckSumOffset());
            if (computed != signedHeaders.checkSum) {
                refuse("has the PE checksum " + HexNumber(signedHeaders.checkSum, 8) +
                       ", the file's is " + HexNumber(computed, 8));
            }
        }
    } catch (const pe::ImageProblem& problem) {
        refuse(std::string("cannot be read: ") + problem.what());
    }
    if (StartupPackageFromImage(output, signedImage) != package) {
        refuse("does not carry the package that was built");
    }
    return signedImage;
}
