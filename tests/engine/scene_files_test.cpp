// Scene and template files, scene loading and the JSON record rules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/scene_manager.h"
#include "engine/serialize.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Shared log that SceneProbe writes to from Awake, OnLoaded and Start, one "verb name" string per
// call. It outlives a scene load, so a test that compares positions has to clear it before each
// load.
std::vector<std::string> g_events;

enum class Mood { Calm, Angry, Happy };

// Carries one field of each kind the loader has to fill: text, numbers, a flag, an enum, a
// reference to a component and a list of references to objects. It also logs its life cycle to
// g_events under its tag, which is how tests tell one probe from another.
class SceneProbe : public Component {
    PF_TYPE(SceneProbe)
public:
    std::string tag;
    int count = 0;
    float speed = 0;
    bool listen = false;
    Mood mood = Mood::Calm;
    Ref<SceneProbe> target;
    std::vector<Ref<GameObject>> friends;
    // The strings are the keys that scene files use. A key not named here is refused as an unknown
    // field, so renaming one means changing the fixtures and the JSON in the tests below too.
    void Describe(Fields& f) override {
        f("tag", tag);
        f("count", count);
        f("speed", speed);
        f("listen", listen);
        f("mood", mood);
        f("target", target);
        f("friends", friends);
    }
    void Awake() override {
        g_events.push_back("awake " + tag);
        // Relies on the fields being filled before Awake runs, since listen comes from the file.
        // The event is raised after the scene's objects have woken, so subscribing here is early
        // enough to hear of the load that created this probe.
        if (listen) SceneManager::sceneLoaded().Add(this, &SceneProbe::OnLoaded);
    }
    void OnLoaded(std::string scene) {
        g_events.push_back("loaded " + scene);
        // Unsubscribes from inside the event's own call, so one probe logs one load even if it
        // survives into the next scene.
        SceneManager::sceneLoaded().Remove(this, &SceneProbe::OnLoaded);
    }
    void Start() override { g_events.push_back("start " + tag); }
};
PF_REGISTER_COMPONENT(SceneProbe);

class NeedsTarget : public Component {
    PF_TYPE(NeedsTarget)
public:
    Ref<SceneProbe> target;
    // A missing key and an explicit null both fail the load with a "required" message. The check
    // looks at the final object, so a template may leave target out as long as the instance's
    // overrides give it.
    void Describe(Fields& f) override { f.Required("target", target); }
};
PF_REGISTER_COMPONENT(NeedsTarget);

class NeedsSibling : public Component {
    PF_TYPE(NeedsSibling)
public:
    Ref<SceneProbe> probe;
    // Takes no key: the reference is found by type on the same object rather than read from the
    // file. With no SceneProbe there, the load fails.
    void Describe(Fields& f) override { f.Sibling(probe); }
};
PF_REGISTER_COMPONENT(NeedsSibling);

// Starts each test on the "core" fixtures. LoadError reboots the engine onto a scratch folder
// instead, so after it the fixture scenes are no longer the ones in use.
class SceneFiles : public test::HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        EngineOptions o = DefaultOptions();
        o.assetsDir = std::string(PARTFORGE_TEST_FIXTURES) + "/core";
        Reboot(o);
        // Cleared after the reboot, so that nothing logged earlier is counted as the test's own.
        g_events.clear();
    }
    SceneProbe* Probe(const std::string& tag) {
        // The true argument takes in inactive objects, without which the switched-off
        // "overridden-arm" and "sleeper" would not be found. The first match is returned, so tags
        // need to be unique within a scene.
        for (auto* p : scene().FindAll<SceneProbe>(true))
            if (p->tag == tag) return p;
        return nullptr;
    }
    // Writes a scene file into a scratch asset folder and returns the load error ("" if none).
    std::string LoadError(const std::string& sceneJson) {
        std::string dir = data_.path() + "/assets";
        std::filesystem::create_directories(dir + "/scenes");
        std::filesystem::create_directories(dir + "/templates");
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete on disk before Reboot. Opening truncates, which lets a test call LoadError
        // repeatedly with different scenes.
        std::ofstream(dir + "/config.json") << R"({"scenes":["Bad"]})";
        std::ofstream(dir + "/templates/needy.json") << R"({"root":{"id":"needy","components":[{"type":"NeedsTarget"}]}})";
        std::ofstream(dir + "/templates/broken.json")
            << R"({"root":{"id":"top","children":[{"id":"inner","components":[{"type":"NoSuchThing"}]}]}})";
        std::ofstream(dir + "/templates/lonely.json") << R"({"root":{"id":"l","components":[{"type":"NeedsSibling"}]}})";
        // self.json includes itself directly, while ping.json and pong.json include each other,
        // giving a cycle of one step and one of two.
        std::ofstream(dir + "/templates/self.json") << R"({"root":{"id":"s","children":[{"template":"templates/self.json"}]}})";
        std::ofstream(dir + "/templates/ping.json") << R"({"root":{"id":"p","children":[{"template":"templates/pong.json"}]}})";
        std::ofstream(dir + "/templates/pong.json") << R"({"root":{"id":"q","children":[{"template":"templates/ping.json"}]}})";
        std::ofstream(dir + "/scenes/Bad.scene.json") << sceneJson;
        EngineOptions o = DefaultOptions();
        o.assetsDir = dir;
        Reboot(o);
        // Both entries stay empty unless a load throws. Only AssetError is caught, so any other
        // exception type ends the test as a failure. Loading twice shows up anything the first
        // attempt leaves behind that would change the second.
        std::string errors[2];
        for (auto& e : errors) {
            try {
                SceneManager::LoadNow("Bad");
            } catch (const AssetError& err) {
                e = err.what();
            }
        }
        EXPECT_EQ(errors[1], errors[0]) << "a second load of the file does what the first did";
        return errors[0];
    }
};

TEST_F(SceneFiles, LoadsFieldsReferencesTemplatesAndOverrides) {
    // A later load of the scene is what the file says again, whatever play did to the last one;
    // its references point into the new objects, across the scene's trees too.
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE("load " + std::to_string(load + 1));
        LoadScene("Main");
        SceneProbe* hero = Probe("hero");
        ASSERT_NE(hero, nullptr);
        // The expected values differ from the member defaults (0, 0 and Calm), so these checks
        // pass only if the file's values were really applied.
        EXPECT_EQ(hero->count, 3);
        EXPECT_FLOAT_EQ(hero->speed, 2.5f);
        EXPECT_EQ(hero->mood, Mood::Happy);
        EXPECT_EQ(hero->transform().position(), Vec3(0, 0.5f, -6));
        EXPECT_NEAR(hero->transform().eulerAngles().y, 90, 1e-3);
        SceneProbe* arm = Probe("overridden-arm");
        ASSERT_NE(arm, nullptr) << "the override reached the object inside the template instance";
        EXPECT_EQ(hero->target.get(), arm);
        EXPECT_FALSE(arm->gameObject().activeSelf());
        ASSERT_EQ(hero->friends.size(), 2u);
        ASSERT_NE(Probe("catcher"), nullptr);
        // friends holds references to objects, not to probes, hence the comparison with the
        // probe's gameObject.
        EXPECT_EQ(hero->friends[0].get(), &Probe("catcher")->gameObject());
        // To the bit, as the file's angles give it (normalising it once more would change it).
        EXPECT_EQ(Probe("catcher")->transform().localRotation(), glm::normalize(Euler(Vec3(0, 22, 0))));
        SceneProbe* unit = Probe("unit");
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->target.get(), arm) << "a reference inside a template points at the instance's own object";
        EXPECT_EQ(unit->transform().parent(), &hero->transform());
        EXPECT_NEAR(arm->transform().position().y, 1.5f, 1e-5);
        // The dotted id reaches an object that lives inside a template instance.
        EXPECT_EQ(scene().FindBySceneId("squad.arm"), &arm->gameObject());
        // Play changes the live objects.
        hero->count = 99;
        hero->friends.clear();
        hero->transform().SetLocalPosition(Vec3(7, 7, 7));
        arm->gameObject().SetActive(true);
        // Lets frames run with the changed objects before the next round loads the scene again and
        // expects the file's values: count 3, two friends and an inactive arm.
        Step(2);
    }
}

TEST_F(SceneFiles, AnInstanceMaySupplyTheRequiredReferenceItsTemplateLeavesOut) {
    // "/NeedsTarget" addresses the component on the template's root, and "#t" names the other
    // object in the scene. The same template without the override is refused in the table of bad
    // files below.
    EXPECT_EQ(LoadError(R"({"objects":[{"id":"t","components":[{"type":"SceneProbe"}]},
        {"id":"n","template":"templates/needy.json","overrides":{"/NeedsTarget":{"target":"#t"}}}]})"), "");
    auto* needy = scene().FindFirst<NeedsTarget>();
    ASSERT_NE(needy, nullptr);
    EXPECT_NE(needy->target.get(), nullptr);
}

TEST_F(SceneFiles, ADeclaredSiblingIsFoundOnItsObjectAndACopyPointsAtItsOwn) {
    auto obj = nlohmann::json::parse(R"({"id":"a","components":[{"type":"NeedsSibling"},{"type":"SceneProbe"}]})");
    // NeedsSibling stands before SceneProbe in the list, so the lookup must not depend on the
    // order of the components.
    GameObject* g = BuildFromJson(obj, "test", nullptr, true);
    EXPECT_EQ(g->GetComponent<NeedsSibling>()->probe.get(), g->GetComponent<SceneProbe>());
    // A copy that merely kept the reference would still point at the first object's probe; it has
    // to be redirected to the new one.
    GameObject* copy = Instantiate(*g);
    EXPECT_EQ(copy->GetComponent<NeedsSibling>()->probe.get(), copy->GetComponent<SceneProbe>());
}

TEST_F(SceneFiles, SceneLoadedComesAfterEveryAwakeAndBeforeAnyStart) {
    std::vector<std::string> firstLoad;
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load + 1));
        g_events.clear();
        LoadScene("Main");
        Step(1);
        // Gives an entry's position in the log, or the log's size when it is absent. With 8
        // entries, a result of 8 means "never happened", which the checks on inactive objects use.
        auto at = [&](const std::string& s) {
            return std::find(g_events.begin(), g_events.end(), s) - g_events.begin();
        };
        // Must come first: if "loaded Main" were missing, its position would be the log's size and
        // the "awake before loaded" checks below would pass without proving anything.
        ASSERT_LT(at("loaded Main"), static_cast<long>(g_events.size()));
        EXPECT_LT(at("awake hero"), at("loaded Main"));
        EXPECT_LT(at("awake unit"), at("loaded Main"));
        EXPECT_LT(at("loaded Main"), at("start catcher"));
        EXPECT_LT(at("loaded Main"), at("start hero"));
        EXPECT_EQ(at("awake sleeper"), static_cast<long>(g_events.size())) << "inactive objects do not wake";
        EXPECT_EQ(at("awake overridden-arm"), static_cast<long>(g_events.size()));
        // The first round compares the log with itself; the second is the real comparison.
        if (load == 0) firstLoad = g_events;
        EXPECT_EQ(g_events, firstLoad) << "a later load wakes and starts in the same order";
    }
}

TEST_F(SceneFiles, SceneLoadAtEndOfFrameKeepsDontDestroyOnLoadObjects) {
    LoadScene("Main");
    SceneProbe* catcher = Probe("catcher");
    DontDestroyOnLoad(&catcher->gameObject());
    // The references are taken before the load because they turn null when their object is
    // destroyed, which a plain pointer cannot show.
    Ref<SceneProbe> keep(catcher), gone(Probe("hero"));
    // Load only asks for the change, by position in the scene list. "Main" stays active until the
    // frame run by Step ends, unlike LoadNow, which loads within the call.
    SceneManager::Load(1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Main");
    Step(1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Second");
    EXPECT_TRUE(keep != nullptr);
    EXPECT_TRUE(gone == nullptr);
    EXPECT_NE(Probe("second"), nullptr);
}

TEST_F(SceneFiles, BadFilesNameTheFileObjectFieldAndReason) {
    struct Case { const char* json; std::vector<const char*> mustContain; };
    // Each row lists fragments that must all appear in one message. List positions count from 0,
    // so in ["#a", 5] the bad entry is friends[1]. A cycle is told from the template that was
    // entered first: starting at pong gives pong → ping → pong. Rows with an extra object 'k' put
    // something ahead of the failing one, so that a partly built scene would be noticed.
    const Case cases[] = {
        {R"({"objects":[{"id":"a","components":[{"type":"SceneProbe","count":"three"}]}]})",
         {"scenes/Bad.scene.json", "object 'a'", "field 'count'", "integer"}},
        {R"({"objects":[{"id":"a","components":[{"type":"SceneProbe","target":"#nobody"}]}]})",
         {"object 'a'", "field 'target'", "no object with id 'nobody'"}},
        {R"({"objects":[{"id":"a","components":[{"type":"NoSuchThing"}]}]})",
         {"object 'a'", "unknown component type 'NoSuchThing'"}},
        {R"({"objects":[{"id":"a","components":[{"type":"SceneProbe","cuont":1}]}]})",
         {"object 'a'", "unknown field 'cuont'"}},
        {R"({"objects":[{"id":"a","components":[{"type":"SceneProbe","friends":["#a", 5]}]}]})",
         {"field 'friends[1]'"}},
        {R"({"objects":[{"id":"a","template":"templates/missing.json"}]})", {"object 'a'", "templates/missing.json"}},
        {R"({"objects":[{"id":"k","components":[{"type":"SceneProbe"}]},{"id":"a","template":"templates/broken.json"}]})",
         {"templates/broken.json", "object 'inner'", "unknown component type 'NoSuchThing'"}},
        {R"({"objects":[{"id":"a","template":"templates/self.json"}]})",
         {"includes itself", "templates/self.json → templates/self.json"}},
        {R"({"objects":[{"id":"a","template":"templates/ping.json"}]})",
         {"templates/ping.json → templates/pong.json → templates/ping.json"}},
        {R"({"objects":[{"id":"k","template":"templates/pong.json"},{"id":"a","template":"templates/ping.json"}]})",
         {"templates/pong.json → templates/ping.json → templates/pong.json"}},
        {R"({"objects":[{"id":"a","position":[1,2]}]})", {"object 'a'", "'position'"}},
        {R"({"objects": [ {"id": "a" ] })", {"scenes/Bad.scene.json", "not valid JSON"}},
        {R"({"objects":[{"id":"a","components":[{"type":"SceneProbe","count":1,"count":2}]}]})",
         {"scenes/Bad.scene.json", "the key \"count\" appears twice"}},
        {R"({"objects":[{"id":"a","components":[{"type":"NeedsTarget"}]}]})",
         {"scenes/Bad.scene.json", "object 'a'", "NeedsTarget", "field 'target'", "required"}},
        {R"({"objects":[{"id":"a","components":[{"type":"NeedsTarget","target":null}]}]})", {"object 'a'", "field 'target'", "required"}},
        {R"({"objects":[{"id":"n","template":"templates/needy.json"}]})", {"object 'n'", "field 'target'", "required"}},
        {R"({"objects":[{"id":"a","components":[{"type":"NeedsSibling"}]}]})",
         {"scenes/Bad.scene.json", "object 'a'", "NeedsSibling", "needs a SceneProbe on its object"}},
        {R"({"objects":[{"id":"a","template":"templates/lonely.json"}]})",
         {"templates/lonely.json", "object 'l'", "NeedsSibling", "needs a SceneProbe on its object"}},
    };
    for (auto& c : cases) {
        std::string err = LoadError(c.json);
        ASSERT_FALSE(err.empty()) << c.json;
        for (auto* part : c.mustContain) EXPECT_NE(err.find(part), std::string::npos) << err << " lacks " << part;
        // Checked after both failed loads: objects built before the error must be gone again.
        EXPECT_EQ(scene().objectCount(), 0u) << "never half a scene: " << c.json;
    }
}

struct Entry {
    std::string CharacterName;
    bool IsAvailability = false;
    void Describe(Fields& f) {
        f("CharacterName", CharacterName);
        f("IsAvailability", IsAvailability);
    }
};
// The defaults are deliberately non-zero, so a missing key read as 0 or false can be told from a
// default left in place. Entry is nested in it to cover lists of records.
struct Record {
    int PlayerMoney = 100;
    bool IsMusicEnable = true;
    std::string Name = "x";
    std::vector<Entry> Characters;
    void Describe(Fields& f) {
        // The order of these calls is the order of the keys in the written text, so moving one
        // changes the output.
        f("PlayerMoney", PlayerMoney);
        f("IsMusicEnable", IsMusicEnable);
        f("Name", Name);
        f("Characters", Characters);
    }
};

// The one reader of asset files, on each kind of thing a path can lead to: only regular files
// inside the asset folders are read; a link inside that leads to one is followed.
TEST_F(SceneFiles, TheAssetReaderReadsOnlyRegularFilesInsideTheAssets) {
    namespace fs = std::filesystem;
    // Two separate folders, so that a link into outside really leaves the asset folder.
    test::TempDir outside, dir;
    const std::string a = dir.File("assets");
    fs::create_directories(a + "/sounds");
    std::ofstream(a + "/sounds/good.ogg") << "bytes";
    std::ofstream(outside.File("secret.ogg")) << "not the game's";
    // An ordinary open of a FIFO for reading waits for a writer, so a reader that did not look at
    // the file's kind could hang here instead of failing.
    ASSERT_EQ(::mkfifo((a + "/sounds/fifo.ogg").c_str(), 0644), 0);
    // Named like a sound, so the kind of the entry has to decide and not its extension.
    fs::create_directory(a + "/sounds/folder.ogg");
    fs::create_symlink(a + "/sounds/good.ogg", a + "/sounds/inside.ogg");
    fs::create_symlink(outside.File("secret.ogg"), a + "/sounds/outside.ogg");
    fs::create_symlink("/dev/null", a + "/sounds/null.ogg");
    // A device node in the folder itself, where the system lets this user make one.
    bool device = ::mknod((a + "/sounds/device.ogg").c_str(), S_IFCHR | 0644, ::makedev(1, 3)) == 0;
    EngineOptions o = DefaultOptions();
    o.assetsDir = a;
    Reboot(o);
    struct Case {
        const char* file;
        const char* expect;  // the reason, or "" when the file is read
    };
    // null.ogg is both outside the folder and a device, and the expected reason is the location.
    // device.ogg depends on whether mknod succeeded; where it was refused the file does not exist.
    const Case cases[] = {
        {"good.ogg", ""},
        {"inside.ogg", ""},
        {"fifo.ogg", "is a FIFO, not a regular file"},
        {"folder.ogg", "is a folder, not a file"},
        {"outside.ogg", "leads out of the asset folder"},
        {"null.ogg", "leads out of the asset folder (to /dev/null)"},
        {"device.ogg", device ? "is a device, not a regular file" : "no such file"},
        {"missing.ogg", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string label = std::string("sounds/") + c.file;
        try {
            EXPECT_EQ(ReadAssetFile(AssetStore::Get().FullPath(label), label), "bytes");
            // Reached when the read did not throw, so it fails for any row that expected a reason.
            EXPECT_STREQ(c.expect, "") << "read";
        } catch (const AssetError& e) {
            // rfind with position 0 tests for a prefix: the message must begin "sounds/fifo.ogg:
            // is a FIFO", and may go on after the expected text, for instance with where a link
            // leads.
            EXPECT_EQ(std::string(e.what()).rfind(label + ": " + c.expect, 0), 0u) << e.what();
            // Needed for the readable rows: with an empty reason the prefix is just the label,
            // which an unexpected error could match.
            EXPECT_STRNE(c.expect, "") << e.what();
        }
    }
    // Called directly, this reader knows no asset folder, so the same path is refused for its
    // kind. It reports through the error field instead of throwing.
    EXPECT_EQ(Files::ReadRegular("/dev/null").error, "is a device, not a regular file");
}

TEST(JsonRecords, WriterIsCompactInDeclarationOrderAndReaderStartsFromZero) {
    Record r;
    r.Characters = {{"IronMan", true}, {"Spider", false}};
    EXPECT_EQ(WriteRecord(r),
              R"({"PlayerMoney":100,"IsMusicEnable":true,"Name":"x","Characters":[{"CharacterName":"IronMan","IsAvailability":true},{"CharacterName":"Spider","IsAvailability":false}]})");
    // An unknown key is skipped here, whereas in a scene file it is an error.
    Record back = ReadRecord<Record>(R"({"Name":"y","Unknown":5,"Characters":[{"CharacterName":"A"}]})");
    EXPECT_EQ(back.PlayerMoney, 0) << "missing keys read as 0, not the record's default";
    EXPECT_FALSE(back.IsMusicEnable);
    EXPECT_EQ(back.Name, "y");
    ASSERT_EQ(back.Characters.size(), 1u);
    EXPECT_EQ(back.Characters[0].CharacterName, "A");
    EXPECT_FALSE(back.Characters[0].IsAvailability);
    // Valid JSON that is not an object is refused, just like text that does not parse.
    EXPECT_THROW(ReadRecord<Record>("[1,2]"), std::exception);
    EXPECT_THROW(ReadRecord<Record>("{nope"), std::exception);
}

}  // namespace
}  // namespace pf
