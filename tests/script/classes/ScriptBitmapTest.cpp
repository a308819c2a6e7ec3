#include "engine/AudioEngineLock.h"
#include "engine/ImagePool.h"
#include "engine/OutsidePass.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "script/ScriptClasses.h"
#include "script/component/ScriptComponentFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>

namespace
{

std::string Hex(const std::vector<uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes)
    {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// A 64 x 32 picture, transparent but for a few pixels, as the Marshal text of its PNG.
std::string PictureText(platform::PixelFormat format = platform::kPixelFormat32bppArgb)
{
    platform::Bitmap picture(64, 32, format);
    picture.SetPixel(3, 4, 0xFF102030u);
    picture.SetPixel(63, 31, 0xFFFFFFFFu);
    return Hex(platform::EncodePng(picture));
}

TEST(ScriptBitmap, SizesPixelsAndMarshalTexts)
{
    const std::string text = PictureText();
    std::string upper = text;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EvaluateScript("$b = Bitmap._load('" + text + "'); $upper = Bitmap._load('" + upper + "')");
    const ScriptCase cases[] = {
        {"[$b.width, $b.width(16), $b.width(0), $b.width(-1)]", "[8.0, 4.0, 64.0, 64.0]"},
        {"[$b.height, $b.height(4), $b.widthPixels, $b.heightPixels]", "[4.0, 8.0, 64, 32]"},
        {"$b.getPixel(3, 4).getARGB", "[255, 16, 32, 48]"},
        {"$b.getPixel([3, 4]).getARGB", "[255, 16, 32, 48]"},
        {"$upper.getPixel(3, 4).getARGB", "[255, 16, 32, 48]"},
        {"[$b.getPixel(-1, 0).getARGB, $b.getPixel(64, 0).getARGB]",
         "[[255, 0, 0, 0], [255, 0, 0, 0]]"},
        {"[$b.getPixel([1, 2, 3]), $b.getPixel(1), $b.getPixel(1, 2, 3)].inspect",
         "[nil, nil, nil]"},
        {"$b.setPixel(1, 1, [128, 255, 0, 0]); $b.getPixel(1, 1).getARGB", "[128, 255, 0, 0]"},
        {"$b.setPixel([2, 1], :blue); $b.getPixel(2, 1).getARGB", "[255, 0, 0, 255]"},
        {"$b.setPixel(64, 1, :blue); $b.setPixel([1], :red); $b.getPixel(0, 1).getARGB",
         "[0, 0, 0, 0]"},
        {"c = Marshal.load(Marshal.dump($b)); [c.widthPixels, c.getPixel(1, 1).getARGB]",
         "[64, [128, 255, 0, 0]]"},
        {"$b._dump(0).size.even?", "True"},
        {"Bitmap._load('').inspect", "nil"},
        {"Bitmap._load('00-12').inspect", "nil"},
        {"Bitmap._load('zz').widthPixels", "0"},
        {"Bitmap._load('zz').getPixel(0, 0).getARGB", "[255, 0, 0, 0]"},
    };
    ExpectScriptResults(cases);
}

TEST(ScriptBitmap, ScriptsSeeStraightAlphaOverPremultipliedStorage)
{
    // A premultiplied picture as a Bitmap input hands it over.
    platform::Bitmap stored(2, 1, platform::kPixelFormat32bppPArgb);
    stored.SetPixel(0, 0, platform::PremultiplyArgb(0x80FF0000u));
    RunOnInterpreter(
        [&]
        {
            ScriptValue bitmap = MakeScriptObject(ScriptClass::Bitmap, &stored);
            InstanceEvalScriptText(bitmap, "$p = self");
        });
    const ScriptCase cases[] = {
        {"$p.getPixel(0, 0).getARGB", "[128, 255, 0, 0]"},
        {"d = $p.lock; r = d.toArray[0, 4]; $p.unlock(d); r", "[0, 0, 255, 128]"},
        {"$p.setPixel(1, 0, [64, 0, 0, 255]); $p.getPixel(1, 0).getARGB", "[64, 0, 0, 255]"},
        {"Marshal.load(Marshal.dump($p)).getPixel(1, 0).getARGB", "[64, 0, 0, 255]"},
    };
    ExpectScriptResults(cases);
}

TEST(ScriptBitmap, LockedPixelsLiveFromLockToUnlock)
{
    EvaluateScript("$b = Bitmap._load('" + PictureText() + "')");
    const ScriptCase cases[] = {
        {"$d = $b.lock; [$d.width, $d.height, $d.bpp]", "[64, 32, 4]"},
        {"$d.toArray.size", "8192"},
        {"a = $d.toArray; a[(4 * 64 + 3) * 4, 4]", "[48, 32, 16, 255]"},
        {"$d.pixels.is_a?(Integer) && $d.pixels != 0", "True"},
        {"$d.fromArray([1, 2]); $d.toArray[0, 3]", "[1, 2, 0]"},
        {"$d.fromArray([7] * 9000); [$d.toArray.size, $d.toArray[8191]]", "[8192, 7]"},
        {"$d.fromArray(5); $d.toArray[0]", "7"},
        {"begin; $d.fromArray(['x']); rescue TypeError; 'conversion'; end", "conversion"},
        // A second lock while the first holds gets nothing.
        {"$e = $b.lock; [$e.width, $e.toArray].inspect", "[0, nil]"},
        {"$b.unlock($e); $d.toArray.size", "8192"},
        // Read locks: what the script wrote is not written back.
        {"$b.unlock($d).inspect", "nil"},
        {"$b.getPixel(0, 0).getARGB", "[0, 0, 0, 0]"},
        {"[$d.toArray, $d.pixels, $d.fromArray([1])].inspect", "[nil, nil, nil]"},
        {"[$d.width, $d.bpp]", "[64, 4]"},
        {"begin; $b.unlock(5); rescue TypeError; 'type'; end", "type"},
        {"d = $b.lock; $b.unlock(d); d.toArray.inspect", "nil"},
    };
    ExpectScriptResults(cases);
}

TEST(ScriptBitmap, LoadsAnyDecodableFileByItsName)
{
    TempFolder temp;
    // A path longer than any fixed buffer would take.
    std::string folder = temp.Path();
    for (int i = 0; i < 5; ++i)
    {
        folder += "/" + std::string(60, char('a' + i));
        std::filesystem::create_directory(folder);
    }
    const std::string name = folder + "/picture.png";
    platform::Bitmap picture(5, 3);
    const std::vector<uint8_t> bytes = platform::EncodePng(picture);
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(EvaluateScript("Bitmap.new('" + name + "').widthPixels"), "5");
    EXPECT_EQ(EvaluateScript("Bitmap.new('" + temp / "missing.png" + "').widthPixels"), "0");
}

// Holds every script picture step at its start while asked to, and tells when one is there.
struct PictureStepGate
{
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool holding = false;
    static inline int entered = 0;

    static void Probe(const char* step)
    {
        if (std::string(step) != "script picture")
            return;
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [] { return !holding; });
    }
    static bool WaitForEntered(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30),
                                [count] { return entered >= count; });
    }
    static void Hold(bool hold)
    {
        std::lock_guard lock(mutex);
        holding = hold;
        changed.notify_all();
    }
};

std::string WritePicture(const TempFolder& temp)
{
    const std::string name = temp / "picture.png";
    const std::vector<uint8_t> bytes = platform::EncodePng(platform::Bitmap(5, 3));
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return name;
}

// A script's own thread that loads a picture lets the interpreter serve calls meanwhile: a
// caller that holds the audio mutex is not held up by another thread's file.
TEST(ScriptBitmap, AThreadLoadingAPictureLetsCallsRunWhileItReads)
{
    TempFolder temp;
    const std::string name = WritePicture(temp);
    PictureStepGate::entered = 0;
    PictureStepGate::Hold(true);
    SetSlowStepProbe(&PictureStepGate::Probe);
    EXPECT_EQ(EvaluateScript("$loading = Thread.new { Bitmap.new('" + name + "').widthPixels }; 1"),
              "1");
    const bool entered = PictureStepGate::WaitForEntered(1);
    std::future<std::string> call =
        std::async(std::launch::async, [] { return EvaluateScript("2 + 2"); });
    const bool answered = call.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    PictureStepGate::Hold(false);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(answered) << "the call waited for the thread's picture";
    EXPECT_EQ(call.get(), "4");
    EXPECT_EQ(EvaluateScript("$loading.value"), "5");
    SetSlowStepProbe(nullptr);
}

// The hold-time figures count a picture loaded in a call as inside a hold when the call's
// caller holds the audio mutex, whose hold it lengthens.
TEST(ScriptBitmap, APictureLoadedInACallOfAHolderOfTheAudioMutexCountsInsideTheHold)
{
    TempFolder temp;
    const std::string name = WritePicture(temp);
    const std::string load = "Bitmap.new('" + name + "').widthPixels";
    for (const bool callerHolds : {false, true})
    {
        ResetSlowStepCounts();
        {
            OptionalAudioEngineGuard hold(callerHolds);
            EXPECT_EQ(EvaluateScript(load), "5");
        }
        const SlowStepCounts counts = GetSlowStepCounts();
        EXPECT_EQ(counts.steps, 1u) << callerHolds;
        EXPECT_EQ(counts.stepsInHold, callerHolds ? 1u : 0u);
    }
}

class ScriptBitmapPool : public ScriptComponentTest
{
};

TEST_F(ScriptBitmapPool, PooledPicturesAreSavedAsReferences)
{
    CInstRubyEdit* script = AddScript({}, {}, "");
    // Eleven pictures in the engine's pool, each of its own colour.
    for (uint32_t i = 0; i < 11; ++i)
    {
        auto picture = std::make_unique<platform::Bitmap>(4, 4);
        picture->SetPixel(0, 0, 0xFF000000u | i);
        synth.m_imagePool.AddBitmap(picture);
    }
    const auto run = [&](const std::string& code)
    {
        std::string text = "not run";
        RunOnInterpreter(
            [&]
            {
                int state = 0;
                ScriptValue result = EvalScriptText(code, &state);
                text = state != 0 ? "raised" : ScriptToString(result);
            },
            script);
        return text;
    };
    EXPECT_EQ(run("$first = Bitmap._load('000'); $first._dump(0)"), "000");
    EXPECT_EQ(run("Bitmap._load('0010 ')._dump(0)"), "0010 ");
    EXPECT_EQ(run("Bitmap._load('0010 ').getPixel(0, 0).getARGB"), "[255, 0, 0, 10]");
    EXPECT_EQ(run("Bitmap._load('0011 ').inspect"), "nil");
    // While the module library writes a module the picture is saved whole.
    std::string whole;
    {
        CProcessFlagScope embedded(platform::GetProcessState().imagesByReference, false);
        whole = run("$first._dump(0)");
    }
    EXPECT_GT(whole.size(), 20u);
    EXPECT_EQ(whole.size() % 2, 0u);
    // Without a component the pool is not searched.
    EXPECT_GT(EvaluateScript("$first._dump(0)").size(), 20u);
}

} // namespace

namespace
{

// Pictures 64 pixels square, each of its own colour, in the pool.
void AddPictures(CImagePool& pool, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        auto picture = std::make_unique<platform::Bitmap>(64, 64);
        for (uint32_t& pixel : picture->GetPixels())
            pixel = 0xFF000000u | (i + 1);
        pool.AddBitmap(picture);
    }
}

} // namespace

// A script's own thread reads the pools (its engine's during a call, the process's between
// calls) while their owner, the holder of the audio mutex, fills and clears them: the thread
// reads the pictures a pool published, each kept alive for it while it copies.
TEST_F(ScriptBitmapPool, AScriptsOwnThreadReadsThePoolsWhileTheirOwnerChangesThem)
{
    CInstRubyEdit* script =
        AddScript({}, {},
                  "def start\n $loads = 0\n $stop = false\n @t = Thread.new do\n  until $stop\n"
                  "   $loads += 1 if Bitmap._load('000')\n   Thread.pass\n  end\n end\nend");
    CImagePool& process = GetProcessImagePool();
    const auto fill = [&]
    {
        AudioEngineGuard owner;
        for (CImagePool* pool : {&synth.m_imagePool, &process})
        {
            pool->Clear();
            AddPictures(*pool, 16);
        }
    };
    fill();
    script->RunMethod("start", {});
    // Until the thread has read a picture many times over, the owner changes the pools.
    int rounds = 0;
    while (std::stoi(Inspect(script, "$loads")) < 300)
        for (int change = 0; change < 10; ++change, ++rounds)
            fill();
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(Inspect(script, "$stop = true; @t.join(60).nil?"), "false");
    AudioEngineGuard owner;
    process.Clear();
}
