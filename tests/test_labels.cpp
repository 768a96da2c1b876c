// Mailing labels and envelopes: the shipped label sheets, the LABELS and
// INVITATIONS screens and the custom mailing list, driven with scripted
// keys on the headless backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app_fixture.h"
#include "labels/labels.h"
#include "platform/files.h"
#include "print/label_form.h"

namespace {

namespace fs = std::filesystem;

const std::string kShipped = std::string(WEDDING_SOURCE_DIR) + "/share/wedding/";

TEST(ShippedLabels, TheGeneratorWritesTheCommittedFiles) {
  fixture::TempDir dir;
  std::string cmd = std::string(WEDDING_BINARY_DIR) + "/mklabels " + dir.path() + " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ASSERT_FALSE(app::label_sheets().empty());
  for (const auto& sheet : app::label_sheets()) {
    std::string made = wp::fs::read_all(dir.file(sheet.file));
    EXPECT_EQ(made, wp::fs::read_all(kShipped + sheet.file)) << sheet.file << ": run `make data`";
    EXPECT_EQ(made, app::encode_label_form(sheet.form)) << sheet.file;
    app::LabelForm back = app::read_label_form(kShipped + sheet.file);
    EXPECT_EQ(back.across, sheet.form.across) << sheet.file;
    EXPECT_EQ(back.lines[0], "G_FNAME") << sheet.file;
  }
  // One across and three across, both within a line of 80 columns.
  EXPECT_EQ(app::label_sheets()[0].form.across, 1);
  EXPECT_EQ(app::label_sheets()[1].form.across, 3);
  for (const auto& sheet : app::label_sheets()) {
    const auto& f = sheet.form;
    EXPECT_LE(f.margin + f.across * f.width + (f.across - 1) * f.spaces_between, 80) << sheet.file;
  }
}

}  // namespace
