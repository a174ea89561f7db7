// Which assets the web build sends after the creator's first frame. The creator reads its scene,
// the hero parts, their pictures, its sounds and its music (its playlist loads with the scene);
// what only the arena reads (the arena's pieces, enemies and bosses, the fight's sounds and
// pictures, the game screens) streams in behind it, and a scene load waits until it is in.
// A file the creator reads must not match here: it would be missing when the creator asks.
// In the browser the creator's playlist is its first track alone (see creatorScene): the other
// tracks, most of the music's bytes, come with the rest and play from the arena on.
const LATER = [
  /^templates\/(arena|enemies)\//,
  /^templates\/ui\/game_screens\.json$/,
  /^models\/(bonus|bonus_sign|bomb|wall|crate_piece_\d+|boss_\w+|goblin_\w+|thanos_\w+|star_\w+)\.(gltf|glb)$/,
  /^sounds\/music_[2-9]\.ogg$/,
  /^sounds\/(bomb_explosion|level_up|enemy_hit|enemy_grow|win|defeat|debris_break|heal|shield|boss_attack|boss_spawn|shot)\.ogg$/,
  /^pictures\/(circle|heart|lock|shield|play|arrow_up|ring|joystick_base|joystick_knob|crown|smoke|bar_fill|glow)\.png$/,
];

// The asset paths (relative to the assets folder) of the later package.
export function restAssets(paths) {
  return new Set(paths.filter((p) => LATER.some((re) => re.test(p))));
}

// The creator's scene as the web build packs it: each playlist cut to its first track.
export const CREATOR_SCENE = 'scenes/CharacterCreator.scene.json';
export function creatorScene(text) {
  const scene = JSON.parse(text);
  (function cut(v) {
    if (Array.isArray(v)) v.forEach(cut);
    else if (v && typeof v === 'object')
      for (const [k, x] of Object.entries(v)) {
        if (k === '_musicList' && Array.isArray(x)) v[k] = x.slice(0, 1);
        else cut(x);
      }
  })(scene);
  return JSON.stringify(scene, null, 1);
}
