// SPDX-License-Identifier: GPL-3.0-or-later
// The listing's MIME type in a real shared-mime-info database: built with update-mime-database from the
// installed package file beside the system's, a listing named *.fit reads as a fit listing by its
// content, and a FITS image named *.fit still reads as FITS; for Qt and for GLib.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs a shell command; returns what it printed on stdout, and its exit status in `code`.
std::string output_of(const std::string& command, int& code) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        code = -1;
        return out;
    }
    char buf[512];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    const int status = pclose(pipe);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

bool have(const char* tool) {
    int code = 0;
    output_of(std::string("command -v ") + tool + " > /dev/null 2>&1", code);
    return code == 0;
}

class MimeType : public testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("fitlens-mime-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "empty");
        // The names a file manager shows: both end in .fit, as the fitter's and the astronomer's do.
        fs::copy_file(FIXTURES "/listing.fit", dir / "listing.fit");
        fs::copy_file(FIXTURES "/image.fit", dir / "image.fit");
        // And a listing under a name no glob knows: only its content tells.
        fs::copy_file(FIXTURES "/listing.fit", dir / "listing-copy");
    }
    void TearDown() override { fs::remove_all(dir); }

    // A database as update-mime-database builds it from the system's package files and, with `ours`,
    // the package file fitlens installs, as a system that installed fitlens has it.
    fs::path database(const std::string& name, bool ours) {
        const fs::path share = dir / name;
        fs::create_directories(share / "mime" / "packages");
        for (const auto& entry : fs::directory_iterator("/usr/share/mime/packages"))
            fs::copy_file(entry.path(), share / "mime" / "packages" / entry.path().filename());
        if (ours)
            fs::copy_file(MIME_PACKAGE, share / "mime" / "packages" / fs::path(MIME_PACKAGE).filename());
        int code = 0;
        const std::string log =
            output_of(env(share) + " update-mime-database '" + (share / "mime").string() + "' 2>&1", code);
        EXPECT_EQ(code, 0) << log;
        EXPECT_EQ(log, "") << "update-mime-database warned";
        return share;
    }

    // The data folders of `share` alone, with an empty one for the user's.
    std::string env(const fs::path& share) {
        return "XDG_DATA_HOME='" + (dir / "empty").string() + "' XDG_DATA_DIRS='" + share.string() + "'";
    }

    // The types GLib's gio (as GNOME's file manager sees them) gives the same three files.
    std::string gio_types_with(const fs::path& share) {
        std::string types;
        for (const char* name : {"listing.fit", "image.fit", "listing-copy"}) {
            int code = 0;
            const std::string out = output_of(env(share) + " gio info -a standard::content-type '" +
                                                  (dir / name).string() + "' 2>&1",
                                              code);
            EXPECT_EQ(code, 0) << out;
            const std::string key = "standard::content-type: ";
            const auto at = out.find(key);
            types += at == std::string::npos
                         ? "?"
                         : out.substr(at + key.size(), out.find('\n', at) - at - key.size());
            types += "\n";
        }
        return types;
    }

    // The types Qt's database in `share` gives listing.fit, image.fit and listing-copy.
    std::string types_with(const fs::path& share) {
        int code = 0;
        const std::string out =
            output_of(env(share) + " '" MIME_OF "' '" + (dir / "listing.fit").string() + "' '" +
                          (dir / "image.fit").string() + "' '" + (dir / "listing-copy").string() + "'",
                      code);
        EXPECT_EQ(code, 0) << out;
        return out;
    }
};

} // namespace

TEST_F(MimeType, AListingIsKnownByItsContentAndFitsStaysFits) {
    // Skipping fails CI (.ci/run), so a machine without the tool cannot pass this test unseen.
    if (!have("update-mime-database"))
        GTEST_SKIP() << "update-mime-database is missing: install shared-mime-info";
    ASSERT_TRUE(fs::is_directory("/usr/share/mime/packages"))
        << "no system MIME packages: install shared-mime-info";
    // Without our package the system's glob gives *.fit to FITS: the listing is taken for an image.
    EXPECT_EQ(types_with(database("system", false)), "application/fits\napplication/fits\ntext/plain\n");

    const fs::path share = database("installed", true);
    ASSERT_TRUE(fs::exists(share / "mime" / "text" / "x-fit-listing.xml"));
    EXPECT_EQ(types_with(share), "text/x-fit-listing\napplication/fits\ntext/x-fit-listing\n");
}

TEST_F(MimeType, GioSeesTheSame) {
    if (!have("update-mime-database") || !have("gio"))
        GTEST_SKIP() << "update-mime-database or gio is missing: install shared-mime-info and libglib2.0-bin";
    EXPECT_EQ(gio_types_with(database("system", false)), "application/fits\napplication/fits\ntext/plain\n");
    EXPECT_EQ(gio_types_with(database("installed", true)),
              "text/x-fit-listing\napplication/fits\ntext/x-fit-listing\n");
}
