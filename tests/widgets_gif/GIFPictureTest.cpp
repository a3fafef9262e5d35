// The picture class: frame 0 as a bitmap, size changes, copies, frames added, the file formats of
// the picture classes, and a load that fails part way.
#include <gtest/gtest.h>

#include "GifAnimations.h"
#include "widgets/gif/GIFException.h"
#include "widgets/gif/GraphicFormats.h"

namespace olv {
namespace {

using giftest::Solid;

using giftest::kColors;

// The literal and the OR of the six named flags are both compared with DrawOptions, so the test
// fails if either the stored default or the value behind any one flag changes.
TEST(GIFPictureTest, DefaultsAreThoseOfTheLibrary) {
  TGIFImage image;
  EXPECT_EQ(image.DrawOptions, 0x060F);
  EXPECT_EQ(image.DrawOptions, goDrawInThread | goDrawTransparent | goDrawAnimated | goDrawLooped | goDitherColors |
                                   goDitherOnPaletteDevice);
  EXPECT_EQ(image.ColorReduction, 6);
  EXPECT_EQ(image.ReductionBits(), 8);
  EXPECT_EQ(image.DitherMode, 0);
  EXPECT_EQ(image.Compression, 0);
  EXPECT_EQ(image.AnimationSpeed, 100);
  EXPECT_EQ(image.BackgroundColor, kClNone);
  // OptimizeOnWrite and DecodeOnLoad are static and shared by every picture; the optimiser test
  // sets OptimizeOnWrite and clears it again, and this check expects it cleared.
  EXPECT_FALSE(TGIFImage::OptimizeOnWrite);
  EXPECT_FALSE(TGIFImage::DecodeOnLoad);
}

// An empty picture has no frame 0 and gives null; the frame at left 2, top 1, 3 by 2 covers
// columns 2 to 4 and rows 1 to 2, so (2,1) and (4,2) are its opposite corners and (1,1) and (5,3)
// lie just outside it.
TEST(GIFPictureTest, GetBitmapGivesFrameZeroAtItsOwnPlace) {
  TGIFImage empty;
  EXPECT_EQ(empty.GetBitmap(), nullptr);

  // Frame 0 smaller than the screen: drawn at its offset into a bitmap of the screen's size.
  auto image = giftest::MakeAnimation(6, 5, kColors, {Solid(2, 1, 3, 2, 1, 1, 5), Solid(0, 0, 6, 5, 2, 1, 5)});
  const TBitmap* b = image->GetBitmap();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Width(), 6);
  EXPECT_EQ(b->Height(), 5);
  EXPECT_EQ(b->Pixel(2, 1), kColors[1]);
  EXPECT_EQ(b->Pixel(4, 2), kColors[1]);
  EXPECT_NE(b->Pixel(1, 1), kColors[1]);
  EXPECT_NE(b->Pixel(5, 3), kColors[1]);
  // The second call returns the same pointer, so the bitmap is built once and kept by the picture,
  // and AssignTo must give a bitmap equal to it.
  EXPECT_EQ(image->GetBitmap(), b);  // cached

  TBitmap copy;
  image->AssignTo(copy);
  EXPECT_EQ(copy, *b);
}

// Width 4 is below the frame's right edge at 2 + 3 = 5 and height 2 below its bottom edge at 1 + 2
// = 3, so both are refused; a refused change leaves the size alone and raises no OnChange.
TEST(GIFPictureTest, SizeBelowAFrameIsRefusedAndLeavesTheSize) {
  auto image = giftest::MakeAnimation(6, 5, kColors, {Solid(2, 1, 3, 2, 1, 1, 5)});
  int changes = 0;
  image->OnChange = [&](TGIFImage&) { ++changes; };
  try {
    image->SetWidth(4);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Image width too small for contained frames");
  }
  EXPECT_THROW(image->SetHeight(2), GIFException);
  EXPECT_EQ(image->Width(), 6);
  EXPECT_EQ(image->Height(), 5);
  EXPECT_EQ(changes, 0);
  // Width 5 equals the frame's right edge exactly, which is allowed and reported once.
  image->SetWidth(5);
  EXPECT_EQ(image->Width(), 5);
  EXPECT_EQ(changes, 1);
}

// Assign takes the draw options and background colour from the source but leaves AnimationSpeed
// and Compression at their defaults, reports progress through the source's handler, and gives the
// copy no handler of its own.
TEST(GIFPictureTest, AssignCopiesFramesAndSettingsButNotSpeedOrCoding) {
  auto source = giftest::MakeAnimation(6, 5, kColors, {Solid(0, 0, 6, 5, 0, 2, 7), Solid(1, 1, 2, 2, 3, 1, 9)}, 4);
  source->DrawOptions = goDrawAnimated;
  source->BackgroundColor = kClWhite;
  source->AnimationSpeed = 300;
  source->Compression = 1;
  std::vector<std::string> progress;
  source->OnProgress = [&](TGIFProgressStage, int percent, const std::string& m) {
    progress.push_back(m + std::to_string(percent));
  };
  TGIFImage copy;
  copy.Assign(*source);
  EXPECT_EQ(copy.DrawOptions, goDrawAnimated);
  EXPECT_EQ(copy.BackgroundColor, kClWhite);
  EXPECT_EQ(copy.AnimationSpeed, 100);
  EXPECT_EQ(copy.Compression, 0);
  EXPECT_EQ(progress.front(), "Copying...0");
  EXPECT_EQ(progress.back(), "Copying...100");
  EXPECT_FALSE(copy.OnProgress);
  EXPECT_EQ(giftest::SaveToBytes(copy), giftest::SaveToBytes(*source));

  // A bitmap becomes one frame; Add appends frames from bitmaps and from other pictures.
  TBitmap bmp(3, 2, TPixelFormat::pf8bit);
  bmp.SetPalette(TPalette::FromColors(kColors));
  bmp.SetIndex(1, 1, 2);
  // Assigning a bitmap replaces both copied frames with one; the 8-bit bitmap's index 2 at (1,1)
  // comes back as the third colour of its palette.
  copy.Assign(bmp);
  ASSERT_EQ(copy.Images().Count(), 1);
  EXPECT_EQ(copy.Images().Items(0)->Bitmap().Pixel(1, 1), kColors[2]);
  // A frame created for the source and added to the copy gets the copy as its picture; Add returns
  // the new frame's index, 1 here and then 2.
  auto foreign = std::make_unique<TGIFSubImage>(source.get());
  foreign->Assign(*source->Images().Items(1));
  EXPECT_EQ(copy.Add(std::move(foreign)), 1);
  EXPECT_EQ(copy.Images().Items(1)->Image(), &copy);
  EXPECT_EQ(copy.Add(bmp), 2);
}

// Lookup by extension ignores a leading dot and letter case and gives an empty result for an
// unknown one; the registry is global, so the GIF entry removed here is registered again for the
// tests that follow.
TEST(GIFPictureTest, FileFormatsNameFilesByPictureClass) {
  EXPECT_EQ(GraphicExtension(TGraphicClass::GIFImage), "gif");
  EXPECT_EQ(GraphicExtension(TGraphicClass::Bitmap), "bmp");
  EXPECT_EQ(GraphicDescription(TGraphicClass::GIFImage), "GIF Image");
  EXPECT_EQ(GraphicClassOf(".GIF"), TGraphicClass::GIFImage);
  EXPECT_EQ(GraphicClassOf("bmp"), TGraphicClass::Bitmap);
  EXPECT_FALSE(GraphicClassOf("png"));
  UnregisterFileFormat(TGraphicClass::GIFImage);
  EXPECT_EQ(GraphicExtension(TGraphicClass::GIFImage), "");
  EXPECT_FALSE(GraphicClassOf("gif"));
  RegisterFileFormat("gif", "GIF Image", TGraphicClass::GIFImage);
  EXPECT_EQ(GraphicExtension(TGraphicClass::GIFImage), "gif");
}

TEST(GIFPictureTest, ALoadEndingInsideTheThirdFrameKeepsTwoFramesAndThePosition) {
  auto image = giftest::MakeAnimation(8, 8, kColors,
                                      {Solid(0, 0, 8, 8, 0, 1, 5), Solid(0, 0, 8, 8, 1, 1, 5), Solid(0, 0, 8, 8, 2, 1, 5)});
  std::vector<uint8_t> bytes = giftest::SaveToBytes(*image);
  // Cut inside the third frame's descriptor.
  TMemoryStream probe;
  {
    // This two-frame file matches the three-frame one up to its trailer, so its size less the one
    // trailer byte marks where the third frame starts.
    auto two = giftest::MakeAnimation(8, 8, kColors, {Solid(0, 0, 8, 8, 0, 1, 5), Solid(0, 0, 8, 8, 1, 1, 5)});
    two->SaveToStream(probe);
  }
  // The two-frame file without its trailer, then the third frame's extension and half its descriptor.
  const size_t cut = probe.Bytes().size() - 1 + 8 + 5;
  // Two leading bytes and a start position of 2 check that loading begins at the stream's position
  // and, on failure, puts the position back there while the two complete frames stay loaded.
  std::vector<uint8_t> prefix = {'x', 'y'};
  prefix.insert(prefix.end(), bytes.begin(), bytes.begin() + static_cast<long>(cut));
  TMemoryStream s(prefix);
  s.SetPosition(2);
  TGIFImage loaded;
  try {
    loaded.LoadFromStream(s);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Premature end of data");
  }
  EXPECT_EQ(s.Position(), 2);
  EXPECT_EQ(loaded.Images().Count(), 2);
}

// Loading and saving report from 0 at the start to 100 at the end, or to 0 when the operation
// fails on the way; frames in between never go back.
TEST(GIFPictureTest, LoadAndSaveProgressRunsFromStartToEnd) {
  auto image = giftest::MakeAnimation(8, 8, kColors,
                                      {Solid(0, 0, 8, 8, 0, 1, 5), Solid(0, 0, 8, 8, 1, 1, 5), Solid(0, 0, 8, 8, 2, 1, 5)});
  const std::vector<uint8_t> whole = giftest::SaveToBytes(*image);
  // Dropping the last 20 bytes makes the load fail inside the data, so its last report must be
  // Ending with 0.
  const std::vector<uint8_t> cut(whole.begin(), whole.end() - 20);
  struct Case {
    const char* name;
    bool save;
    std::vector<uint8_t> input;
    int last;
  };
  const std::vector<Case> cases = {
      {"load", false, whole, 100},
      {"load of a cut file", false, cut, 0},
      {"save", true, {}, 100},
  };
  for (const Case& c : cases) {
    TGIFImage target;
    TGIFImage& subject = c.save ? *image : target;
    std::vector<std::pair<TGIFProgressStage, int>> seen;
    std::string texts;
    subject.OnProgress = [&](TGIFProgressStage stage, int percent, const std::string& m) {
      seen.emplace_back(stage, percent);
      // Each message text is appended once, so the comparison below requires that a single text
      // was used throughout.
      if (texts.find(m) == std::string::npos) texts += m;
    };
    // A GIFException from the cut file is swallowed so that its reports are still checked.
    try {
      if (c.save) {
        TMemoryStream out;
        subject.SaveToStream(out);
      } else {
        TMemoryStream in(c.input);
        subject.LoadFromStream(in);
      }
    } catch (const GIFException&) {
    }
    // The handler captures this iteration's locals while the picture outlives the loop, so it is
    // removed before they go.
    subject.OnProgress = nullptr;
    ASSERT_GE(seen.size(), 2u) << c.name;
    EXPECT_EQ(texts, c.save ? "Saving..." : "Loading...") << c.name;
    EXPECT_EQ(seen.front(), std::make_pair(TGIFProgressStage::Starting, 0)) << c.name;
    EXPECT_EQ(seen.back(), std::make_pair(TGIFProgressStage::Ending, c.last)) << c.name;
    for (size_t i = 1; i + 1 < seen.size(); ++i) {
      EXPECT_EQ(seen[i].first, TGIFProgressStage::Running) << c.name;
      EXPECT_GE(seen[i].second, seen[i - 1].second) << c.name;
    }
  }
}

}  // namespace
}  // namespace olv
