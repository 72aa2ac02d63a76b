/*
 * Feeds level texts to parseLevel and compares the Level it fills, or the exact refusal, with what
 * is expected, then sends levels back through writeLevelText. The small tests edit the lines of
 * kRoom, so the line and column numbers in their messages follow from its layout. Parsing fills
 * only the Level it is given; installLevel is the separate step that copies it into worldGrid and
 * the start and flicker globals. The last tests load the level files in the data folder, where
 * reading, parsing and the texture check have to run in that order.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/files.h"
#include "tests/common/program.h"
#include "world/grid.h"
#include "world/level.h"

namespace {

// Returns the kind by value because gtest binds its arguments to references, which a field of a
// packed struct cannot safely give.
uint16_t kindOf(const WallFace& face)
{
    return face.kind;
}

// A closed room of 3 x 2 cells with a passable grille on X = 1 in row 0. Lines, from 1:
// 1 the format line, 2 name, 3 start, 4 and 5 the legend, 6 map, 7 to 11 the drawing.
const std::vector<std::string> kRoom = {
    "velmora level 1",
    "name Test",
    "start 1.5 1.5 0",
    "face 1 solid 0",
    "face g see-through 2 passable",
    "map",
    "+1+1+1+",
    "1 g   1",
    "+ + + +",
    "1     1",
    "+1+1+1+",
};

std::string textOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\n";
    }
    return text;
}

// The room with line n (from 1) replaced, or with a line put before line n.
std::string replaced(int n, const std::string& line)
{
    std::vector<std::string> lines = kRoom;
    lines[static_cast<size_t>(n - 1)] = line;
    return textOf(lines);
}
std::string inserted(int n, const std::string& line)
{
    std::vector<std::string> lines = kRoom;
    lines.insert(lines.begin() + (n - 1), line);
    return textOf(lines);
}

// Gives the parser's message, or a marker that equals none of the expected messages, so a text
// that wrongly loads fails the comparison too. The Level goes on the heap because it carries a
// whole grid of 32 x 32 cells of 16 bytes.
std::string refusal(const std::string& text)
{
    auto level = std::make_unique<Level>();
    std::string error;
    if (parseLevel(text, "t.lvl", *level, error)) {
        return "(loaded)";
    }
    return error;
}

TEST(ParseLevel, TheRoomLoads)
{
    auto level = std::make_unique<Level>();
    std::string error;
    ASSERT_TRUE(parseLevel(textOf(kRoom), "t.lvl", *level, error)) << error;
    EXPECT_EQ(level->name, "Test");
    // Positions are in units of 1/65536 of a cell: 1.5 * 65536 = 0x18000.
    EXPECT_EQ(level->startX, 0x18000);
    EXPECT_EQ(level->startY, 0x18000);
    EXPECT_EQ(level->startAngle, 0);
    EXPECT_FALSE(level->flicker.present);
    // Bit 0x80 of a kind means blocking and the low bits give the sort of face, so the passable
    // grille is 0x02 and a plain solid wall 0x81. The grid is indexed row first: grid[0][1] is
    // cell (1, 0).
    EXPECT_EQ(kindOf(level->grid[0][1].faceX), 0x02);
    EXPECT_EQ(level->grid[0][1].faceX.texture, 2);
    EXPECT_EQ(kindOf(level->grid[0][0].faceY), 0x81);
    EXPECT_EQ(level->grid[1][1].faceY.texture, 0xFF);   // a space inside the drawing
    EXPECT_EQ(level->grid[0][3].faceX.texture, 0);      // cell (3, 0) is drawn: it holds the wall X = 3
    EXPECT_EQ(kindOf(level->grid[0][3].faceX), 0x81);
    EXPECT_EQ(level->grid[5][5].faceY.texture, 0);   // beyond the drawing: as the grid starts
    // The room has rows 0 and 1 only: index 34 is cell (2, 1), inside it, and index 65 is cell (1,
    // 2), just below it.
    EXPECT_TRUE(level->inside[1 * kGridSize + 2]);
    EXPECT_FALSE(level->inside[2 * kGridSize + 1]);
}

struct Refusal {
    const char* what;
    std::string text;
    std::string message;
};

TEST(ParseLevel, RefusesWithThePlaceAndTheReason)
{
    const Refusal cases[] = {
        {"first line", replaced(1, "velmora level 2"), "t.lvl:1: the first line must be \"velmora level 1\""},
        {"unknown line", inserted(4, "colour 3"), "t.lvl:4:1: unknown line \"colour\""},
        {"unknown word", replaced(5, "face g see-through 2 passable shiny"),
         "t.lvl:5:31: unknown word \"shiny\""},
        {"word after map", replaced(6, "map now"), "t.lvl:6:5: unknown word \"now\""},
        {"unknown kind", replaced(4, "face 1 glass 0"),
         "t.lvl:4:8: unknown kind \"glass\" (solid, see-through or mirror)"},
        {"texture out of range", replaced(4, "face 1 solid 128"),
         "t.lvl:4:14: texture 128 is out of range (0 to 127)"},
        {"texture not a number", replaced(4, "face 1 solid 1.5"),
         "t.lvl:4:14: \"1.5\" is not a whole number"},
        {"start not a number", replaced(3, "start 1.5 x 0"), "t.lvl:3:11: \"x\" is not a decimal number"},
        {"heading out of range", replaced(3, "start 1.5 1.5 9999999999"),
         "t.lvl:3:15: the heading 9999999999 is out of range"},
        {"start too short", replaced(3, "start 1.5 1.5"),
         "t.lvl:3:14: start needs X, Y and a heading in degrees"},
        {"face too short", replaced(4, "face 1 solid"),
         "t.lvl:4:13: face needs a character, a kind and a texture"},
        {"name empty", replaced(2, "name"), "t.lvl:2:5: name needs a text"},
        {"name twice", inserted(3, "name Again"), "t.lvl:3:1: \"name\" is given twice (first on line 2)"},
        {"reserved character", replaced(4, "face + solid 0"),
         "t.lvl:4:6: \"+\" is not one character other than space, + and ."},
        {"defined twice", inserted(5, "face 1 mirror 6"),
         "t.lvl:5:6: '1' is defined twice (first on line 4)"},
        {"not in the legend", replaced(8, "1 q   1"), "t.lvl:8:3: 'q' is not in the legend"},
        {"bad corner", replaced(9, "+ # + +"), "t.lvl:9:3: a corner must be '+', '.' or a space, not '#'"},
        {"bad inside", replaced(10, "1  x  1"),
         "t.lvl:10:4: the inside of a cell must be '+', '.' or a space, not 'x'"},
        {"line too long", replaced(9, "+" + std::string(64, ' ')),
         "t.lvl:9:65: the line is longer than 64 characters"},
        {"too many lines", textOf(kRoom) + std::string(60, '\n'), "t.lvl:71: the map has more than 64 lines"},
        {"not printable", replaced(2, "name Te\tst"), "t.lvl:2:8: byte 0x09 is not a printable character"},
        {"no map", textOf({kRoom.begin(), kRoom.begin() + 5}), "t.lvl:5: no \"map\" line ends the header"},
        {"no start", replaced(3, "# no start"), "t.lvl:6: no \"start\" line before the map"},
        {"start outside the grid", replaced(3, "start 32 1.5 0"),
         "t.lvl:3:7: the start (32, 1.5) is in a cell outside the grid"},
        {"start below zero", replaced(3, "start -0.00001 1.5 0"),
         "t.lvl:3:7: the start (-0.00001, 1.5) is in a cell outside the grid"},
        {"start on a blocking line", replaced(3, "start 3 1.5 0"),
         "t.lvl:3:7: the start lies exactly on the line of a blocking face"},
        {"start on a blocking corner", replaced(3, "start 2 2 0"),
         "t.lvl:3:7: the start lies exactly on the line of a blocking face"},
        {"flicker outside the grid", inserted(4, "flicker 32 0 y"),
         "t.lvl:4:9: the flicker face of cell (32, 0) is outside the grid"},
        {"flicker neither x nor y", inserted(4, "flicker 1 0 z"), "t.lvl:4:13: \"z\" is neither x nor y"},
        {"leak through the outer wall", replaced(10, "      1"),
         "t.lvl:10:1: the world is not closed: cell (0, 1) is open to the grid's edge through the line X = "
         "0"},
    };
    // The two leaks through a written face, built on the room with one more legend line: the
    // drawing then starts on line 8.
    std::vector<Refusal> all(std::begin(cases), std::end(cases));
    {
        std::vector<std::string> lines = kRoom;
        lines.insert(lines.begin() + 5, "face p solid 0 passable");
        lines[10] = "1     1";
        lines[11] = "+1+p+1+";
        all.push_back(
            {"leak through a passable solid face", textOf(lines),
             "t.lvl:12:4: the world is not closed: cell (1, 1) is open to the grid's edge through the "
             "line Y = 2"});
        // The same lines are reused, which is fine because textOf has already copied the first
        // case. Its leak has to be closed again in element 11, or that could be reported instead
        // of s. This face blocks movement, since it lacks "passable", yet the world still counts
        // as open: the outer boundary must stop the view as well as the player.
        lines[5] = "face s see-through 4";
        lines[11] = "+1+1+1+";
        lines[8] = "1 g   s";
        all.push_back(
            {"leak through a see-through face", textOf(lines),
             "t.lvl:9:7: the world is not closed: cell (2, 0) is open to the grid's edge through the "
             "line X = 3"});
    }
    for (const Refusal& c : all) {
        EXPECT_EQ(refusal(c.text), c.message) << c.what;
    }
}

TEST(ParseLevel, TexturesBeyondTheListAreRefusedOnceItIsKnown)
{
    auto level = std::make_unique<Level>();
    std::string error;
    ASSERT_TRUE(parseLevel(replaced(5, "face g see-through 11 passable"), "t.lvl", *level, error)) << error;
    EXPECT_TRUE(checkLevelTextures(*level, 12, "t.lvl", error));
    EXPECT_FALSE(checkLevelTextures(*level, 11, "t.lvl", error));
    EXPECT_EQ(error, "t.lvl:5: texture 11 is beyond the texture list's 11 entries");
}

struct StartCase {
    const char* line;
    Fixed x;
    Fixed y;
    Angle angle;
};

TEST(ParseLevel, StartTakenToTheNearestUnit)
{
    // A turn is 0x10000 angle units, so 90 degrees is 0x4000 and -90 wraps to 0xC000. Rounding is
    // to the nearest unit, not down: 2.99999 cells is about 196607.34 units, giving 0x2FFFF, and
    // 359.997 degrees is about 65535.45 units, giving 0xFFFF. Whole turns are dropped, so 720.0027
    // degrees ends at 0.
    const StartCase cases[] = {
        {"start 1.5 1.5 0", 0x18000, 0x18000, 0},
        {"start 0.00001 1.000007 90", 0x00001, 0x10000, 0x4000},   // 0.65536 and 0.46 units
        {"start 2.99999 1 -90", 0x2FFFF, 0x10000, 0xC000},
        {"start 1 1 720.0027", 0x10000, 0x10000, 0},       // 0.49 of a unit past a whole turn
        {"start 1 1 359.997", 0x10000, 0x10000, 0xFFFF},   // 0.45 of a unit short of a turn
    };
    for (const StartCase& c : cases) {
        auto level = std::make_unique<Level>();
        std::string error;
        ASSERT_TRUE(parseLevel(replaced(3, c.line), "t.lvl", *level, error)) << c.line << ": " << error;
        EXPECT_EQ(level->startX, c.x) << c.line;
        EXPECT_EQ(level->startY, c.y) << c.line;
        EXPECT_EQ(level->startAngle, c.angle) << c.line;
    }
}

TEST(ParseLevel, FlagsAndFlickerAndLineEnds)
{
    std::vector<std::string> lines = kRoom;
    // This has to come before the insertions, which shift the legend down. Each insertion goes one
    // place further on, so the comment, the blank line and the flicker line keep that order, ahead
    // of both face lines.
    lines[4] = "face g   mirror   6   passable  mirrored";
    lines.insert(lines.begin() + 3, "# a comment, then a blank line");
    lines.insert(lines.begin() + 4, "");
    lines.insert(lines.begin() + 5, "flicker 1 0 x");
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\r\n";
    }
    auto level = std::make_unique<Level>();
    std::string error;
    ASSERT_TRUE(parseLevel(text, "t.lvl", *level, error)) << error;
    EXPECT_EQ(kindOf(level->grid[0][1].faceX), 0x03);
    // The mirrored flag is bit 0x80 of the texture byte: 6 + 0x80 = 0x86. The kind is 0x03 and not
    // 0x83 because "passable" leaves out the blocking bit.
    EXPECT_EQ(level->grid[0][1].faceX.texture, 0x86);
    EXPECT_TRUE(level->flicker.present);
    EXPECT_EQ(level->flicker.x, 1);
    EXPECT_EQ(level->flicker.y, 0);
    EXPECT_TRUE(level->flicker.onX);
}

// The writer gives back what it read when the text is in its own layout (the room file), and
// a grid it is handed loads back face for face, new textures and kinds getting new characters.
TEST(WriteLevel, TheRoomFileComesBackByteForByte)
{
    const std::string room = roomLevelText();
    auto level = std::make_unique<Level>();
    std::string error;
    ASSERT_TRUE(parseLevel(room, "room.lvl", *level, error)) << error;
    std::string written;
    ASSERT_TRUE(writeLevelText(*level, written, error)) << error;
    EXPECT_EQ(written, room);
}

TEST(WriteLevel, AnEditedGridLoadsBackFaceForFace)
{
    auto level = std::make_unique<Level>();
    std::string error;
    ASSERT_TRUE(parseLevel(textOf(kRoom), "t.lvl", *level, error)) << error;
    // A mirrored passable solid face of texture 9 that no legend entry names, a face opened, and
    // a flicker face.
    level->grid[1][2].faceY = WallFace{0x89, WallKind::Solid};
    // Both edited faces lie between cells inside the room, so the outer boundary stays closed and
    // the written text can pass the parser's check for leaks.
    level->grid[0][1].faceX = WallFace{0xFF, WallKind::Open};
    level->flicker = FlickerFace{true, 0, 1, true};
    std::string written;
    ASSERT_TRUE(writeLevelText(*level, written, error)) << error;
    // The character J is the writer's own pick, and the flags come out in a fixed order, mirrored
    // before passable, though the parser also takes them the other way round.
    EXPECT_NE(written.find("face J solid 9 mirrored passable\n"), std::string::npos) << written;
    auto again = std::make_unique<Level>();
    ASSERT_TRUE(parseLevel(written, "w.lvl", *again, error)) << error << "\n" << written;
    // Open faces may differ in their unused texture byte (0 where no drawing reached, 0xFF).
    for (int y = 0; y < kGridSize; ++y) {
        for (int x = 0; x < kGridSize; ++x) {
            for (const bool onX : {false, true}) {
                const WallFace& a = onX ? level->grid[y][x].faceX : level->grid[y][x].faceY;
                const WallFace& b = onX ? again->grid[y][x].faceX : again->grid[y][x].faceY;
                // The texture byte counts only for faces that are not open.
                const bool same = kindOf(a) == kindOf(b) && (kindOf(a) == 0 || a.texture == b.texture);
                EXPECT_TRUE(same) << "cell (" << x << ", " << y << ") face" << (onX ? 'X' : 'Y');
            }
        }
    }
    EXPECT_TRUE(again->flicker.present && again->flicker.onX);
    EXPECT_EQ(again->name, "Test");
    EXPECT_EQ(again->startX, level->startX);
}

TEST(WriteLevel, AFaceTheFormatCannotHoldIsRefused)
{
    auto level = std::make_unique<Level>();
    std::string error;
    ASSERT_TRUE(parseLevel(textOf(kRoom), "t.lvl", *level, error)) << error;
    // Kind 0x84 is the blocking bit plus 4, while the format's three kinds use 1, 2 and 3. Texture
    // 3 is valid, so the kind alone causes the refusal.
    level->grid[1][0].faceY = WallFace{3, 0x84};
    std::string written;
    EXPECT_FALSE(writeLevelText(*level, written, error));
    EXPECT_EQ(error, "the faceY of cell (0, 1) has kind 132, which a level cannot hold");
}

TEST(StandsInside, InsideCellsOffTheBlockingLines)
{
    auto level = std::make_unique<Level>();
    std::string error;
    ASSERT_TRUE(parseLevel(textOf(kRoom), "t.lvl", *level, error)) << error;
    // In cells this is (2.5, 0.5). A point exactly on a line is refused only if the face there
    // blocks. The last two calls step just off the grid: -1 is one unit below zero and 0x200000 is
    // 32.0, the first cell past the end.
    EXPECT_TRUE(standsInside(*level, 0x28000, 0x08000));
    EXPECT_TRUE(standsInside(*level, 0x10000, 0x08000));    // on the passable grille's line
    EXPECT_TRUE(standsInside(*level, 0x18000, 0x10000));    // on the open line Y = 1
    EXPECT_FALSE(standsInside(*level, 0x30000, 0x08000));   // on the wall X = 3
    EXPECT_FALSE(standsInside(*level, 0x18000, 0x28000));   // below the room
    EXPECT_FALSE(standsInside(*level, -1, 0x08000));
    EXPECT_FALSE(standsInside(*level, 0x18000, 0x200000));
}

// The room that velmora-assets writes loads as the grid buildWorld makes.
class RoomFile : public kit::ProgramTest { };

TEST_F(RoomFile, LoadsByteForByteAsBuildWorld)
{
    buildWorld();
    // The copy has to be taken before installLevel writes over worldGrid. buildWorld fills only
    // the 10 x 10 level, so the remaining cells compare as the zeros the program starts with.
    std::vector<uint8_t> built(sizeof worldGrid);
    std::memcpy(built.data(), worldGrid, sizeof worldGrid);

    // The generator's file, written from the program's own table.
    const std::string path = std::string(VELMORA_DATA_DIR) + "/room.lvl";
    std::string text;
    std::string error;
    ASSERT_TRUE(readLevelFile(path, text, error)) << error;
    auto level = std::make_unique<Level>();
    ASSERT_TRUE(parseLevel(text, "room.lvl", *level, error)) << error;
    // With the old contents overwritten, a byte that installLevel fails to write stays 0xAA and
    // shows up as a difference, outside the level too.
    std::memset(worldGrid, 0xAA, sizeof worldGrid);
    installLevel(*level);
    EXPECT_EQ(std::memcmp(built.data(), worldGrid, sizeof worldGrid), 0);
    for (int y = 0; y < kGridSize; ++y) {
        for (int x = 0; x < kGridSize; ++x) {
            // Repeats the comparison cell by cell to name the first one that differs. A row is 32
            // cells of 16 bytes, 512 in all, so cell (4, 6) starts at byte 6 * 512 + 4 * 16 =
            // 3136.
            ASSERT_EQ(std::memcmp(&built[static_cast<size_t>(y * 512 + x * 16)], &worldGrid[y][x], 16), 0)
                << "cell " << x << "," << y;
        }
    }
    EXPECT_EQ(startX, kRoomStartX);
    EXPECT_EQ(startY, kRoomStartY);
    EXPECT_EQ(startAngle, kRoomStartAngle);
    EXPECT_TRUE(flickerFace.present);
    EXPECT_EQ(flickerFace.x, 4);
    EXPECT_EQ(flickerFace.y, 6);
    EXPECT_FALSE(flickerFace.onX);
    EXPECT_EQ(level->name, "The Room");
}

TEST_F(RoomFile, MissingAndOversizedFilesAreNamed)
{
    kit::TempDir dir;
    std::string text;
    std::string error;
    EXPECT_FALSE(readLevelFile(dir.file("none.lvl"), text, error));
    EXPECT_EQ(error, dir.file("none.lvl") + ": No such file or directory");
    // One byte over the limit is refused, and the file below of exactly 65536 bytes is accepted.
    // Only reading is tested, so the content need not be a level.
    const std::string big = dir.write("big.lvl", std::string(kMaxLevelBytes + 1, '#'));
    EXPECT_FALSE(readLevelFile(big, text, error));
    EXPECT_EQ(error, big + ": the file is larger than 65536 bytes");
    const std::string full = dir.write("full.lvl", std::string(kMaxLevelBytes, '#'));
    EXPECT_TRUE(readLevelFile(full, text, error)) << error;
    EXPECT_EQ(text.size(), static_cast<size_t>(kMaxLevelBytes));
}

}   // namespace

namespace {

// The worlds of levels/, as the build copies them into the data folder.
std::unique_ptr<Level> shippedLevel(const std::string& name)
{
    const std::string path = std::string(VELMORA_DATA_DIR) + "/" + name;
    std::string text;
    std::string error;
    auto level = std::make_unique<Level>();
    // The && chain stops at the first failure, so error holds that step's message. A fatal ASSERT
    // cannot be used in a function that returns a value, so after a failure the caller still gets
    // a Level, possibly a partly filled one.
    EXPECT_TRUE(readLevelFile(path, text, error) && parseLevel(text, name, *level, error) &&
                checkLevelTextures(*level, 11, name, error))
        << error;
    return level;
}

TEST(ShippedLevels, TheMazeFillsTheGridWithEveryTextureAndFlag)
{
    const auto level = shippedLevel("maze.lvl");
    int insideCells = 0;
    for (int y = 0; y < kGridSize; ++y) {
        for (int x = 0; x < kGridSize; ++x) {
            const bool inside = level->inside[static_cast<size_t>(y * kGridSize + x)];
            // A cell stores the faces on its lines X = x and Y = y, so the last row and column are
            // needed to hold the closing walls X = 31 and Y = 31. That leaves at most 31 x 31 =
            // 961 cells inside.
            EXPECT_EQ(inside, x < 31 && y < 31) << x << "," << y;
            insideCells += inside ? 1 : 0;
        }
    }
    EXPECT_EQ(insideCells, 31 * 31);
    bool texture[128] = {};
    bool mirrored = false;
    bool passableSeeThrough = false;
    for (const auto& row : level->grid) {
        for (const MapCell& cell : row) {
            for (const WallFace& face : {cell.faceX, cell.faceY}) {
                // Open faces must be skipped: their unused texture byte can be 0xFF, which would
                // count as mirrored and as texture 127, or 0, which would count as texture 0.
                if (face.kind == WallKind::Open) {
                    continue;
                }
                texture[face.texture & 0x7F] = true;
                mirrored = mirrored || (face.texture & 0x80) != 0;
                // Equality with Masked alone excludes the blocking bit, so a blocking grille does
                // not count.
                passableSeeThrough = passableSeeThrough || face.kind == WallKind::Masked;
            }
        }
    }
    for (int t = 0; t < 11; ++t) {
        EXPECT_TRUE(texture[t]) << "texture " << t;
    }
    EXPECT_TRUE(mirrored);
    EXPECT_TRUE(passableSeeThrough);
    EXPECT_TRUE(level->flicker.present);
}

TEST(ShippedLevels, TheHallOfMirrorsLoads)
{
    const auto level = shippedLevel("hall.lvl");
    EXPECT_EQ(level->name, "Hall of Mirrors");
    // Column 5 has a blocking mirror on the line Y = 0 and another on Y = 5.
    EXPECT_EQ(kindOf(level->grid[0][5].faceY), 0x83);
    EXPECT_EQ(kindOf(level->grid[5][5].faceY), 0x83);
}

}   // namespace
