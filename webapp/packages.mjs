// Which assets the web build sends after the creator's first frame. The creator reads its scene,
// the hero parts, their pictures and its sounds;
// what only the arena reads (the arena's pieces, enemies and bosses, the fight's sounds and
// pictures, the game screens) streams in behind it, and a scene load waits until it is in.
// A file the creator reads must not match here: it would be missing when the creator asks.
// The music, a third of the site's bytes, comes with the rest too: in the browser the creator's
// playlist names its tracks as "later" ones (see creatorScene), which join the playlist once
// they are in. Sound waits for the player's first touch anyway; on a slow first visit the music
// begins a few seconds after the creator's first frame.
const LATER = [
  /^templates\/(arena|enemies)\//,
  /^templates\/ui\/game_screens\.json$/,
  /^models\/(bonus|bonus_sign|bomb|wall|crate_piece_\d+|boss_\w+|goblin_\w+|thanos_\w+|star_\w+)\.(gltf|glb)$/,
  /^sounds\/music_\d+\.ogg$/,
  /^sounds\/(bomb_explosion|level_up|enemy_hit|enemy_grow|win|defeat|debris_break|heal|shield|boss_attack|boss_spawn|shot)\.ogg$/,
  /^pictures\/(circle|heart|lock|shield|play|arrow_up|ring|joystick_base|joystick_knob|crown|smoke|bar_fill|glow)\.png$/,
];

// The asset paths (relative to the assets folder) of the later package.
export function restAssets(paths) {
  return new Set(paths.filter((p) => LATER.some((re) => re.test(p))));
}

// The creator's scene as the web build packs it: each playlist's tracks named as later ones, to
// be loaded once every asset is in (the AudioManager's _musicLater).
export const CREATOR_SCENE = 'scenes/CharacterCreator.scene.json';
export function creatorScene(text) {
  const scene = JSON.parse(text);
  (function cut(v) {
    if (Array.isArray(v)) v.forEach(cut);
    else if (v && typeof v === 'object')
      for (const [k, x] of Object.entries(v)) {
        if (k === '_musicList' && Array.isArray(x)) {
          v._musicLater = x.map((a) => ({ _name: a._name, _clip: a._clip, _volume: a._volume }));
          v[k] = [];
        } else cut(x);
      }
  })(scene);
  return JSON.stringify(scene, null, 1);
}
