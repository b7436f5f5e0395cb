// What a small metafile can cost: the WMF fuzz seeds whose pictures stroke an ellipse with a pen
// thousands of pixels wide, each played into a 96 x 72 image, against one ordinary ellipse drawn on
// the same image. A shape's cost goes with what of it lies near the target, not with the pen's
// width or the shape's size. Prints each time and the worst one's ratio to the ordinary ellipse
// (times in processor time of this process, so that other programs on the machine weigh on neither).
#include <QtGui/QGuiApplication>

#include "win32/gdi.h"
#include "win32qt/QtBackend.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 96;
constexpr int kHeight = 72;
const char* const kSeeds[] = {"wide_pen_ellipse", "wide_pen_flat_ellipse", "wide_pen_tall_ellipse",
                              "wide_pen_circle_round_target"};

// The best of a few rounds, each repeating run until it took at least 20 ms of processor time, per run.
double Seconds(const std::function<void()>& run)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round)
    {
        int count = 0;
        const std::clock_t start = std::clock();
        double elapsed = 0;
        do
        {
            run();
            ++count;
            elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        } while (elapsed < 0.02);
        best = std::min(best, elapsed / count);
    }
    return best;
}

std::vector<uint8_t> Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    kel::qt::InstallDrawing();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);

    const double ellipse = Seconds([&] { Ellipse(dc, 10, 8, 86, 64); });
    double worst = 0;
    std::string worstName;
    for (const char* name : kSeeds)
    {
        std::vector<uint8_t> bytes = Read(std::string(KEL_WMF_SEEDS) + "/" + name);
        kel::PlaceableWmf box{};
        const size_t skip = kel::ReadPlaceableWmfHeader(bytes.data(), bytes.size(), box) ? 22 : 0;
        HMETAFILE wmf = bytes.size() > skip
                            ? SetMetaFileBitsEx(static_cast<UINT>(bytes.size() - skip), bytes.data() + skip)
                            : nullptr;
        if (!wmf)
        {
            std::fprintf(stderr, "metafile_bench: cannot read the seed %s\n", name);
            return 1;
        }
        const double played = Seconds([&] { PlayMetaFile(dc, wmf); });
        std::printf("metafile_bench: %s %.3f ms\n", name, played * 1000);
        if (played > worst)
            worst = played, worstName = name;
        DeleteMetaFile(wmf);
    }
    std::printf("metafile_bench: an ordinary ellipse %.4f ms; worst seed %s %.3f ms, ratio %.0f\n",
                ellipse * 1000, worstName.c_str(), worst * 1000, worst / ellipse);
    // Goal: no such picture holds its player for long: the worst costs at most what 5,000 ordinary
    // ellipses on the same image do (about 50 ms on a machine that draws the ellipse in 10 us).
    std::printf("BENCH metafile_wide_pen %.3f ms %.0f ratio<=5000\n", worst * 1000, worst / ellipse);

    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
}
