// The designer data assets: resistances and buffs, parts of body, heroes, and the shipped folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "data/character_data.h"
#include "data/part_of_body_data.h"
#include "data/resistance_data.h"
#include "engine/assets.h"
#include "support/headless_game.h"

namespace pf {
namespace {

using RType = ResistanceData::Type;
using PType = PartOfBodyData::Type;

// Checks the designer data in three steps: the fixed numbers and buff rule of the resistance
// types, the reading of single fixture files, and the content of the shipped folders. The fixture
// tests reboot with their own asset folder, while the shipped tests keep the default one. Folder
// tests compare by position, so they depend on the order LoadAll returns. Links between records
// are compared by address, which needs loads by path, by folder and through a hero to share one
// instance.
TEST(ResistanceType, ValuesAndSlotRule) {
    struct Case {
        RType type;
        int value;
        bool buff;
    };
    const Case cases[] = {
        {RType::Poison, 0, false}, {RType::Fire, 1, false},  {RType::Spikes, 2, false}, {RType::Damage, 3, true},
        {RType::Health, 4, true},  {RType::Speed, 5, true}, {RType::None, 6, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.type), c.value) << ToString(c.type);
        EXPECT_EQ(ResistanceData::IsBuff(c.type), c.buff) << ToString(c.type);
    }
}

class FixtureAssets : public test::HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        EngineOptions o = DefaultOptions();
        o.assetsDir = std::string(PARTFORGE_TEST_FIXTURES) + "/data";
        Reboot(o);
    }
};

// A record with no type becomes None, and None counts as a buff in the slot rule (value 6 in the
// table above), so IsBuff() is true here. The missing icon is a null pointer, which users of the
// sprite must expect.
TEST_F(FixtureAssets, ResistanceWithoutTypeActsAsNone) {
    const auto& r = Assets::Load<ResistanceData>("data/Untyped.json");
    EXPECT_EQ(r.ResistanceType(), RType::None);
    EXPECT_TRUE(r.IsBuff());
    EXPECT_EQ(r.ResistanceSprite(), nullptr);
}

TEST_F(FixtureAssets, PartOfBodyFieldsReadFromTheFile) {
    const auto& body = Assets::Load<PartOfBodyData>("Specifications/PartsOfBody/Body.json");
    EXPECT_EQ(body.TypePartOfBody(), PType::Body);
    EXPECT_FLOAT_EQ(body.SizeFactor(), 1.5f);
    EXPECT_FLOAT_EQ(body.OffestY(), 0.25f);
    EXPECT_EQ(body.ResistanceData(), nullptr);
}

// The game's own data, as shipped.
class ShippedAssets : public test::HeadlessGame {};

TEST_F(ShippedAssets, ResistanceFolderHoldsEachBuffWithItsTypeTextAndIcon) {
    struct Want {
        const char* name;
        RType type;
    };
    // Folder order is the unlock order.
    const Want want[] = {
        {"IceProtection", RType::Spikes}, {"FireProtection", RType::Fire},   {"Damage", RType::Damage},
        {"PoisonProtection", RType::Poison}, {"Health", RType::Health}, {"Speed", RType::Speed},
    };
    auto all = Assets::LoadAll<ResistanceData>("Specifications/Resistance");
    // Stops the test on a wrong count, because the loop indexes want by the size of the loaded
    // list.
    ASSERT_EQ(all.size(), std::size(want));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(all[i]->ResistanceName(), want[i].name);
        EXPECT_EQ(all[i]->ResistanceType(), want[i].type);
        EXPECT_FALSE(all[i]->ResistanceDescription().empty());
        ASSERT_NE(all[i]->ResistanceSprite(), nullptr);
        EXPECT_GT(all[i]->ResistanceSprite()->width(), 0);
    }
}

TEST_F(ShippedAssets, NoChoiceRecordIsNoneAndNotInTheBuffFolder) {
    const auto& none = Assets::Load<ResistanceData>("data/NoResistance.json");
    EXPECT_EQ(none.ResistanceType(), RType::None);
    auto all = Assets::LoadAll<ResistanceData>("Specifications/Resistance");
    // Searches by address, not by name or type: the record must not be one of the objects the
    // folder load returned.
    EXPECT_EQ(std::find(all.begin(), all.end(), &none), all.end());
}

TEST_F(ShippedAssets, HeroesAreMadeOfSharedLegsBodyAndHead) {
    const char* names[] = {"CaptainAmerika", "IronMan", "Superman", "Spider", "Batman"};
    auto heroes = Assets::LoadAll<CharacterData>("Specifications/Characters");
    ASSERT_EQ(heroes.size(), std::size(names));

    auto parts = Assets::LoadAll<PartOfBodyData>("Specifications/PartsOfBody");
    ASSERT_EQ(parts.size(), 15u);
    // Holds the addresses of the folder's parts, so that a hero part loaded as a separate copy
    // would be missed by the lookup below, even with equal fields.
    std::set<const PartOfBodyData*> pool(parts.begin(), parts.end());
    std::set<const PartOfBodyData*> used;
    for (size_t i = 0; i < heroes.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(heroes[i]->CharacterName(), names[i]);
        const auto& list = heroes[i]->PartsOfBody();
        ASSERT_EQ(list.size(), 3u);
        // Position in a hero's list is fixed: legs at 0, body at 1, head at 2.
        const PType order[] = {PType::Legs, PType::Body, PType::Head};
        for (size_t k = 0; k < 3; ++k) {
            ASSERT_NE(list[k].get(), nullptr);
            EXPECT_EQ(list[k]->TypePartOfBody(), order[k]);
            EXPECT_TRUE(pool.count(list[k].get())) << "a hero's part is the same instance the parts folder gives";
            EXPECT_TRUE(list[k]->PartOfBody()) << list[k]->path() << " has no part template";
            EXPECT_GT(list[k]->SizeFactor(), 0.0f);
            used.insert(list[k].get());
        }
    }
    // The set drops repeats. Five heroes with three parts give 5 x 3 = 15 entries, so a size of 15
    // means no part was used twice, and with 15 parts in the pool none is left over.
    EXPECT_EQ(used.size(), 15u) << "every part belongs to exactly one hero";
}

}  // namespace
}  // namespace pf
