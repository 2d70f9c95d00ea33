// Writes a synthetic stereo pair with a known answer:
//
//     stereoaim_make_samples <output-folder>
//
// left.bmp and right.bmp (640 x 480, 24 bits per pixel) show a textured
// background and, nearer to the cameras, a textured square; disparity.txt
// tells the two disparities, where the square lies and how to check them in
// the program.  The output is the same on every machine: the texture comes
// from an integer hash of the surface point, not from a library generator.
//
// Coordinates are the program's: X counts columns from 1 at the left, Y rows
// from 1 at the bottom.  A point at (X, Y) in the left frame shows at
// (X - d, Y) in the right frame, d being the disparity of its surface.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int FrameWidth = 640;
constexpr int FrameHeight = 480;

constexpr int BackgroundDisparity = 4;
constexpr int ShapeDisparity = 12;
// The square in the left frame, inclusive, in pixel coordinates.
constexpr int ShapeLeft = 241;
constexpr int ShapeRight = 400;
constexpr int ShapeBottom = 161;
constexpr int ShapeTop = 320;

// A point to try on each surface, in the left frame.
constexpr int ShapeTryX = 320;
constexpr int ShapeTryY = 240;
constexpr int BackgroundTryX = 100;
constexpr int BackgroundTryY = 400;

struct Rgb {
    std::uint8_t red, green, blue;
};

enum class Surface : std::uint64_t { Background = 1, Shape = 2 };

// The splitmix64 finaliser: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The colour of a surface at a point of its own, fixed to the surface so
// that both cameras see the same colour there.  u and v are the left
// frame's pixel coordinates of the point; u may lie outside the frame.
// Every channel is random, so neighbouring pixels differ; the shape is
// tinted warm and the background cool so that the eye finds the shape.
Rgb SurfaceColour(Surface surface, int u, int v)
{
    const std::uint64_t key = (static_cast<std::uint64_t>(surface) << 48) ^
                              (static_cast<std::uint64_t>(static_cast<std::uint32_t>(u)) << 20) ^
                              static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
    const std::uint64_t h = Mix(key ^ 0x5EED5EED5EEDULL);
    auto channel = [h](int shift, int low, int span) {
        return static_cast<std::uint8_t>(low + static_cast<int>((h >> shift) % std::uint64_t(span)));
    };
    if (surface == Surface::Shape)
        return {channel(0, 120, 136), channel(16, 50, 130), channel(32, 0, 90)};
    return {channel(0, 0, 100), channel(16, 50, 130), channel(32, 110, 146)};
}

bool InShapeRows(int y)
{
    return y >= ShapeBottom && y <= ShapeTop;
}

// Pixel (X, Y) of a frame; disparity 0 for the left frame.  The square
// hides the background wherever it stands, shifted by its own disparity.
Rgb FramePixel(int X, int Y, bool right)
{
    const int shapeShift = right ? ShapeDisparity : 0;
    const int backgroundShift = right ? BackgroundDisparity : 0;
    const int shapeU = X + shapeShift;
    if (InShapeRows(Y) && shapeU >= ShapeLeft && shapeU <= ShapeRight)
        return SurfaceColour(Surface::Shape, shapeU, Y);
    return SurfaceColour(Surface::Background, X + backgroundShift, Y);
}

void PutLittleEndian(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A bottom-up, uncompressed 24-bit bitmap with a 40-byte information header.
std::vector<std::uint8_t> BitmapFile(bool right)
{
    constexpr std::uint32_t HeadersSize = 14 + 40;
    constexpr std::uint32_t RowBytes = (FrameWidth * 3 + 3) / 4 * 4;
    constexpr std::uint32_t DataSize = RowBytes * FrameHeight;
    std::vector<std::uint8_t> file;
    file.reserve(HeadersSize + DataSize);
    file.push_back('B');
    file.push_back('M');
    PutLittleEndian(file, HeadersSize + DataSize, 4);
    PutLittleEndian(file, 0, 4);            // reserved
    PutLittleEndian(file, HeadersSize, 4);  // pixel data offset
    PutLittleEndian(file, 40, 4);
    PutLittleEndian(file, FrameWidth, 4);
    PutLittleEndian(file, FrameHeight, 4);  // positive: bottom row first
    PutLittleEndian(file, 1, 2);            // planes
    PutLittleEndian(file, 24, 2);           // bits per pixel
    PutLittleEndian(file, 0, 4);            // no compression
    PutLittleEndian(file, DataSize, 4);
    PutLittleEndian(file, 2835, 4);         // 72 pixels per inch, both ways
    PutLittleEndian(file, 2835, 4);
    PutLittleEndian(file, 0, 4);            // no palette
    PutLittleEndian(file, 0, 4);
    for (int Y = 1; Y <= FrameHeight; ++Y) {
        for (int X = 1; X <= FrameWidth; ++X) {
            const Rgb pixel = FramePixel(X, Y, right);
            file.push_back(pixel.blue);
            file.push_back(pixel.green);
            file.push_back(pixel.red);
        }
        for (std::uint32_t pad = FrameWidth * 3; pad < RowBytes; ++pad)
            file.push_back(0);
    }
    return file;
}

std::string Notes()
{
    constexpr int Hidden = ShapeDisparity - BackgroundDisparity;
    std::ostringstream text;
    text << "Sample stereo pair: left.bmp and right.bmp, " << FrameWidth << " x " << FrameHeight
         << ", 24 bits per pixel.\n"
            "\n"
            "Coordinates are those the program shows: X counts columns from 1 at\n"
            "the left, Y counts rows from 1 at the bottom.\n"
            "\n"
            "A point at (X, Y) in the left frame is at (X - d, Y) in the right\n"
            "frame, where d is the disparity of the surface the point lies on:\n"
            "\n"
         << "background disparity: " << BackgroundDisparity << "\n"
         << "shape disparity: " << ShapeDisparity << "\n"
         << "shape in the left frame: X " << ShapeLeft << " to " << ShapeRight << ", Y "
         << ShapeBottom << " to " << ShapeTop << "\n"
         << "\n"
            "The shape is a square nearer to the cameras than the background, so\n"
            "it shifts more between the frames. Both are random dots, the square\n"
            "in warm colours, the background in cool ones, so every pixel differs\n"
            "from its neighbours.\n"
            "\n"
            "Try it: aim ("
         << ShapeTryX << ", " << ShapeTryY << ") in the left frame and (" << ShapeTryX - ShapeDisparity
         << ", " << ShapeTryY
         << ") in the right one;\n"
            "the centre cell of the table reads 0 and no other cell does. On the\n"
            "background: ("
         << BackgroundTryX << ", " << BackgroundTryY << ") on the left, ("
         << BackgroundTryX - BackgroundDisparity << ", " << BackgroundTryY
         << ") on the right.\n"
            "\n"
            "Points with no match: the "
         << Hidden << " background columns just left of the square\n"
         << "in the left frame (X " << ShapeLeft - Hidden << " to " << ShapeLeft - 1 << ", Y "
         << ShapeBottom << " to " << ShapeTop
         << ") are hidden behind it in the right frame;\n"
            "a point whose X - d is below 1 lies outside the right frame.\n";
    return text.str();
}

bool WriteFile(const std::filesystem::path &path, const void *data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output-folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.string().c_str(),
                     error.message().c_str());
        return 1;
    }
    const std::vector<std::uint8_t> left = BitmapFile(false);
    const std::vector<std::uint8_t> right = BitmapFile(true);
    const std::string notes = Notes();
    const bool written = WriteFile(folder / "left.bmp", left.data(), left.size()) &&
                         WriteFile(folder / "right.bmp", right.data(), right.size()) &&
                         WriteFile(folder / "disparity.txt", notes.data(), notes.size());
    return written ? 0 : 1;
}
