// SPDX-License-Identifier: GPL-3.0-or-later
// The export command through the real button: the file dialog's answer, the BMP written, the failures.
#include <gtest/gtest.h>

#include <ostream>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bmp_reader.h"
#include "present_env.h"
#include "seam.h"

namespace fs = std::filesystem;

namespace {

constexpr int label_color = 0xFF00FF; // magenta: nothing else on the graph has it
constexpr int names_color = 0x00C000; // green: only the axis names

class ExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        seam::reset();
        seam::captureMessages(true);
        std::string pattern = (fs::temp_directory_path() / "present-export-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        write_group(Group::Label, {"DejaVu Sans", 12, 0, 0x000000});
        write_group(Group::Names, {"DejaVu Sans", 12, 0, 0x000000});
        write_group(Group::Numbers, {"DejaVu Sans", 10, 0, 0x000000});
        ASSERT_EQ(SetCtrlAttribute(panelhandle, PANEL_GRAPH, ATTR_LABEL_TEXT, "Residuals"), 0);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Exports through the button with the dialog answering path.
    static void export_to(const fs::path& path, int answer = VAL_NEW_FILE_SELECTED) {
        seam::queueFileAnswer(answer, path.string());
        click(PANEL_EXPORT);
    }

    fs::path dir;
};

// Pixels for which pick holds.
long count_pixels(const BmpImage& image, const std::function<bool(std::uint32_t)>& pick) {
    long n = 0;
    const int rows = image.height < 0 ? -image.height : image.height;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < image.width; ++x) n += pick(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// Near a colour, allowing for the smoothing of glyph edges.
std::function<bool(std::uint32_t)> near(int color) {
    return [color](std::uint32_t p) {
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((p >> shift) & 0xFF), b = (color >> shift) & 0xFF;
            if (std::abs(a - b) > 40) return false;
        }
        return true;
    };
}

void expect_standard_bmp(const BmpImage& image) {
    ASSERT_TRUE(image.valid) << "no BMP signature";
    EXPECT_EQ(image.fileSize, image.bytesOnDisk);
    EXPECT_GE(image.headerSize, 40u);
    EXPECT_EQ(image.width, 1900);
    EXPECT_EQ(std::abs(image.height), 1200);
    EXPECT_EQ(image.planes, 1);
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.compression, 0u); // uncompressed RGB
    EXPECT_TRUE(image.pixelsPresent());
}

TEST_F(ExportTest, DialogAsksForABmpNameAndCancelWritesNothing) {
    const fs::path path = dir / "cancelled.bmp";
    export_to(path, VAL_NO_FILE_SELECTED);
    const seam::FileDialogCall& call = seam::lastFileDialog();
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.directory, "");
    EXPECT_EQ(call.pattern, "*.bmp");
    EXPECT_EQ(call.typeList, "");
    EXPECT_EQ(call.title, "Name for BMP file");
    EXPECT_EQ(call.buttonLabel, VAL_OK_DONE_BUTTON);
    EXPECT_EQ(call.restrictDirectory, 0);
    EXPECT_EQ(call.restrictExtension, 1);
    EXPECT_EQ(call.allowCancel, 1);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_TRUE(seam::messages().empty());
}

TEST_F(ExportTest, EventsOtherThanCommitOpenNoDialogAndWriteNothing) {
    seam::queueFileAnswer(VAL_NEW_FILE_SELECTED, (dir / "never.bmp").string());
    for (int event : {EVENT_NONE, EVENT_VAL_CHANGED, EVENT_LEFT_CLICK, EVENT_CLOSE})
        EXPECT_EQ(Output_Graph(panelhandle, PANEL_EXPORT, event, nullptr, 0, 0), 0) << "event " << event;
    EXPECT_EQ(seam::lastFileDialog().calls, 0);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ExportTest, AnExistingFileIsReplacedByTheImage) {
    const fs::path path = dir / "old.bmp";
    std::ofstream(path) << "an older file that is not an image";
    export_to(path, VAL_EXISTING_FILE_SELECTED);
    expect_standard_bmp(readBmp(path.string()));
    EXPECT_TRUE(seam::messages().empty());
}

struct SizeCase {
    const char* name;
    int width, height; // of the graph on the panel
    const char* file;  // as the dialog returns it
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportSizeTest : public ExportTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ExportSizeTest, ImageIs1900By1200Uncompressed24BitAtThePathAsChosen) {
    QWidget* graph = seam::control_widget(panelhandle, PANEL_GRAPH);
    ASSERT_NE(graph, nullptr);
    const QSize before = graph->size();
    graph->resize(GetParam().width, GetParam().height);
    export_to(dir / GetParam().file);
    graph->resize(before);
    expect_standard_bmp(readBmp((dir / GetParam().file).string()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // no extension added
}

INSTANTIATE_TEST_SUITE_P(Windows, ExportSizeTest,
                         ::testing::Values(SizeCase{"small", 200, 150, "small.bmp"},
                                           SizeCase{"tall", 300, 900, "tall.bmp"},
                                           SizeCase{"larger_than_image", 2400, 1500, "large.bmp"},
                                           SizeCase{"no_extension", 620, 420, "graph-image"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportTest, TheLabelNeverAppearsButTheAxisTextDoes) {
    ASSERT_EQ(SetCtrlAttribute(panelhandle, PANEL_GRAPH, ATTR_LABEL_TEXT, "WWWW MMMM"), 0);
    write_group(Group::Label, {"DejaVu Sans", 48, 1, label_color});
    write_group(Group::Names, {"DejaVu Sans", 24, 1, names_color});

    // The same graph with its label, so the pixel check below is known to see the label when it is there.
    const fs::path with_label = dir / "with-label.bmp";
    ASSERT_EQ(SaveCtrlDisplayToFile(panelhandle, PANEL_GRAPH, 1, 1200, 1900, with_label.string().c_str()), 0);
    const BmpImage reference = readBmp(with_label.string());
    ASSERT_TRUE(reference.pixelsPresent());
    ASSERT_GT(count_pixels(reference, near(label_color)), 500);

    const fs::path path = dir / "graph.bmp";
    export_to(path);
    const BmpImage image = readBmp(path.string());
    expect_standard_bmp(image);
    EXPECT_EQ(count_pixels(image, near(label_color)), 0);
    EXPECT_GT(count_pixels(image, near(names_color)), 100);

    // The graph on screen keeps its label.
    char text[RT_TYPEFACE_MAX] = "";
    ASSERT_EQ(GetCtrlAttribute(panelhandle, PANEL_GRAPH, ATTR_LABEL_TEXT, text), 0);
    EXPECT_STREQ(text, "WWWW MMMM");
    EXPECT_EQ(read_group(Group::Label).color, label_color);
}

// A path that the real dialog returns but that does not fit the path buffer is not a cancel: the
// export says why nothing was written.
TEST_F(ExportTest, ChosenPathTooLongForTheBufferGivesAMessage) {
    // The file name fits; the whole path does not fit the buffer.
    const fs::path chosen = dir / (std::string(240, 'b') + ".bmp");
    ASSERT_GE(chosen.string().size(), static_cast<std::size_t>(RT_PATH_MAX));
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(chosen.string()));
        static_cast<QDialog*>(dialog)->accept();
    });
    click(PANEL_EXPORT);
    ASSERT_EQ(seam::messages().size(), 1u);
    const std::string& text = seam::messages().front().text;
    EXPECT_NE(text.find(chosen.string()), std::string::npos) << text;
    EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
    EXPECT_NE(text.find("path longer than"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ExportTest, BeforeAnyLoadTheEmptyGraphIsWritten) {
    ASSERT_EQ(seam::graphCount(panelhandle, PANEL_GRAPH), 0);
    ASSERT_EQ(seam::ovalCount(panelhandle, PANEL_GRAPH), 0);
    const fs::path path = dir / "empty.bmp";
    export_to(path);
    const BmpImage image = readBmp(path.string());
    expect_standard_bmp(image);
    // A white field with the black axes and their text on it, nothing else.
    const long total = 1900L * 1200L;
    const long white = count_pixels(image, [](std::uint32_t p) { return p == 0xFFFFFF; });
    const long dark = count_pixels(image, near(0x000000));
    EXPECT_GT(white, total * 8 / 10);
    EXPECT_GT(dark, 1900);
    EXPECT_EQ(white + count_pixels(image,
                                   [](std::uint32_t p) {
                                       const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                                       return p != 0xFFFFFF && r == g && g == b;
                                   }),
              total); // only greys: no plot colour anywhere
}

// While alive, no write of this process makes a file larger than `bytes`; such a write fails with
// EFBIG, as one on a full disk fails with ENOSPC.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    bool active() const { return active_; }

  private:
    rlimit saved_{};
    void (*old_handler_)(int) = SIG_DFL;
    bool active_ = false;
};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ExportTest, AWriteTheDiskRefusesGivesTheSystemsReasonAndKeepsTheOldFile) {
    const fs::path path = dir / "kept.bmp";
    std::ofstream(path) << "the image of an earlier export";
    {
        const FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.active());
        export_to(path, VAL_EXISTING_FILE_SELECTED);
    }
    ASSERT_EQ(seam::messages().size(), 1u);
    const std::string& text = seam::messages().front().text;
    EXPECT_NE(text.find(std::strerror(EFBIG)), std::string::npos) << text;
    EXPECT_EQ(text.find("Unknown error"), std::string::npos) << text;
    EXPECT_NE(text.find(path.string()), std::string::npos) << text;
    EXPECT_EQ(contents(path), "the image of an earlier export");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary left";
}

// While alive, this thread does without the capability that lets root write in any folder, so that
// folder permissions hold for it as for everyone else. Nothing to do for other users.
class FolderPermissionsHold {
  public:
    FolderPermissionsHold() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0; // this thread
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, saved_, sizeof lowered);
        lowered[CAP_DAC_OVERRIDE / 32].effective &= ~(1u << (CAP_DAC_OVERRIDE % 32));
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FolderPermissionsHold() {
        if (lowered_) syscall(SYS_capset, &header_, saved_);
    }

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

TEST_F(ExportTest, AnImageInAFolderThatAllowsNoNewFileIsReplacedInPlace) {
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    const fs::path path = locked / "graph.bmp";
    std::ofstream(path) << "the image of an earlier export";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    {
        const FolderPermissionsHold hold;
        const int probe = ::open((locked / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (probe >= 0) {
            ::close(probe);
            fs::permissions(locked, fs::perms::owner_all);
            GTEST_SKIP() << "this machine lets " << locked << " take new files whatever its permissions";
        }
        ASSERT_EQ(errno, EACCES);
        export_to(path, VAL_EXISTING_FILE_SELECTED);
        // A new file there cannot be made, and says why.
        export_to(locked / "new.bmp", VAL_NEW_FILE_SELECTED);
    }
    fs::permissions(locked, fs::perms::owner_all);
    ASSERT_EQ(seam::messages().size(), 1u);
    const std::string& text = seam::messages().front().text;
    EXPECT_NE(text.find((locked / "new.bmp").string()), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(EACCES)), std::string::npos) << text;
    expect_standard_bmp(readBmp(path.string()));
    EXPECT_FALSE(fs::exists(locked / "new.bmp"));
}

// A locked folder holding an earlier export, for the in-place replacement: `old` is what it held.
struct LockedImage {
    fs::path folder, path;
    std::string old;
};
LockedImage locked_image(const fs::path& dir, std::size_t bytes) {
    LockedImage l{dir / "locked", dir / "locked" / "graph.bmp", {}};
    fs::create_directory(l.folder);
    for (std::size_t i = 0; l.old.size() < bytes; ++i) l.old += "earlier image " + std::to_string(i) + "\n";
    l.old.resize(bytes);
    std::ofstream(l.path, std::ios::binary) << l.old;
    fs::permissions(l.path, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(l.folder, fs::perms::owner_read | fs::perms::owner_exec);
    return l;
}

// Whether `folder` refuses a new file to this thread, as it must for the in-place replacement.
bool refuses_new_files(const fs::path& folder) {
    const int probe = ::open((folder / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (probe < 0) return true;
    ::close(probe);
    fs::remove(folder / "probe");
    return false;
}

struct DiskCase {
    const char* name;
    long long free_bytes, writable_bytes; // what the made-up disk says is free, and what it takes
    bool replaced;
    std::vector<std::string> reason; // parts of the message, when not replaced
};
void PrintTo(const DiskCase& c, std::ostream* os) {
    *os << c.name;
}

class InPlaceTest : public ExportTest, public ::testing::WithParamInterface<DiskCase> {};

// The in-place replacement of an image in a folder that allows no new file, on a disk that has too
// little room, or says it has room and then fills up half-way: the old file stays as it was, byte for
// byte, and the message says why.
TEST_P(InPlaceTest, ReplacesTheImageOnlyWhenItFitsAndElseKeepsTheOldOne) {
    const DiskCase& c = GetParam();
    const LockedImage l = locked_image(dir, 1000 * 1000);
    seam::simulateDisk(c.free_bytes, c.writable_bytes);
    {
        const FolderPermissionsHold hold;
        if (!refuses_new_files(l.folder)) {
            fs::permissions(l.folder, fs::perms::owner_all);
            GTEST_SKIP() << "this machine lets " << l.folder << " take new files whatever its permissions";
        }
        export_to(l.path, VAL_EXISTING_FILE_SELECTED);
    }
    seam::simulateDisk(-1, -1);
    fs::permissions(l.folder, fs::perms::owner_all);
    EXPECT_EQ(std::distance(fs::directory_iterator(l.folder), fs::directory_iterator()), 1);
    if (c.replaced) {
        EXPECT_TRUE(seam::messages().empty()) << seam::messages().front().text;
        expect_standard_bmp(readBmp(l.path.string()));
        return;
    }
    ASSERT_EQ(seam::messages().size(), 1u);
    const std::string& text = seam::messages().front().text;
    EXPECT_NE(text.find(l.path.string()), std::string::npos) << text;
    for (const std::string& part : c.reason) EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_TRUE(contents(l.path) == l.old)
        << "the old image is " << fs::file_size(l.path) << " bytes, was " << l.old.size();
}

// The image: 1900 x 1200 x 3 bytes and a 54-byte header.
constexpr long long image_bytes = 1900LL * 1200 * 3 + 54;

INSTANTIATE_TEST_SUITE_P(
    Disks, InPlaceTest,
    ::testing::Values(
        DiskCase{"too_little_room", 3000 * 1000, -1, false, {"needs 6.8 MB free", "has 3.0 MB", "as it was"}},
        DiskCase{
            "fills_up_half_way", 100 * 1000 * 1000, 1300 * 1000, false, {std::strerror(ENOSPC), "as it was"}},
        DiskCase{"just_room", image_bytes, image_bytes, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same on a real full disk: a small tmpfs, mounted where this user may mount one.
TEST_F(ExportTest, OnAFullDiskAnImageInAFolderThatAllowsNoNewFileIsKept) {
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=6m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const LockedImage l = locked_image(disk, 1000 * 1000);
    // Leave less room than the image needs, more than the old file holds.
    std::ofstream(disk / "other", std::ios::binary) << std::string(2 * 1000 * 1000, 'x');
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(disk.c_str(), &vfs), 0);
    ASSERT_LT(static_cast<long long>(vfs.f_bavail * vfs.f_frsize), image_bytes);
    {
        const FolderPermissionsHold hold;
        if (!refuses_new_files(l.folder)) {
            fs::permissions(l.folder, fs::perms::owner_all);
            GTEST_SKIP() << "this machine lets " << l.folder << " take new files whatever its permissions";
        }
        export_to(l.path, VAL_EXISTING_FILE_SELECTED);
    }
    fs::permissions(l.folder, fs::perms::owner_all);
    ASSERT_EQ(seam::messages().size(), 1u);
    const std::string& text = seam::messages().front().text;
    EXPECT_NE(text.find("needs 6.8 MB free"), std::string::npos) << text;
    EXPECT_TRUE(contents(l.path) == l.old)
        << "the old image is " << fs::file_size(l.path) << " bytes, was " << l.old.size();
}

struct FailCase {
    const char* name;
    std::function<fs::path(const fs::path&)> target;
    const char* reason; // part of the system's reason
};
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportFailTest : public ExportTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ExportFailTest, AnUnwritablePathGivesOneMessageNamingPathAndReason) {
    const fs::path path = GetParam().target(dir);
    export_to(path);
    ASSERT_EQ(seam::messages().size(), 1u);
    const std::string& text = seam::messages().front().text;
    EXPECT_NE(text.find(path.string()), std::string::npos) << text;
    EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
    EXPECT_FALSE(fs::is_regular_file(path));
    char label[RT_TYPEFACE_MAX] = "";
    ASSERT_EQ(GetCtrlAttribute(panelhandle, PANEL_GRAPH, ATTR_LABEL_TEXT, label), 0);
    EXPECT_STREQ(label, "Residuals");
}

INSTANTIATE_TEST_SUITE_P(Paths, ExportFailTest,
                         ::testing::Values(FailCase{"missing_folder",
                                                    [](const fs::path& d) {
                                                        return d / "no-such-folder" / "g.bmp";
                                                    },
                                                    "No such file"},
                                           FailCase{"path_is_a_folder",
                                                    [](const fs::path& d) {
                                                        fs::create_directory(d / "folder.bmp");
                                                        return d / "folder.bmp";
                                                    },
                                                    "directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
