// The scene's sound effects and background music. Gameplay hands over a clip; the manager finds
// the effect configured with that clip and plays it once on the effect's own source, so effects
// never cut each other off. Music is a playlist played in random order that never repeats a track
// twice in a row. Both stay silent while the player's music setting is off.
//
// The music plays on a source kept across scene loads, so a track carries on from the creator
// through the arena and the unlock scene; each scene's manager takes the playlist over where the
// last one left it (running or stopped, the last track's index).
#pragma once
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/scene.h"

namespace pf {

class SettingsInfo;

// One effect or music track, as the designer configured it.
class Audio {
public:
    Audio() = default;
    Audio(std::string name, const AudioClip* clip, float volume = 1.0f, float pitch = 1.0f,
          bool isLoop = false, bool isRandomPitch = false)
        : _name(std::move(name)), _clip(clip), _volume(volume), _pitch(pitch), _isLoop(isLoop),
          _isRandomPitch(isRandomPitch) {}

    void Describe(Fields& f) {
        f("_name", _name);
        f("_clip", _clip);
        f("_volume", _volume);
        f("_pitch", _pitch);
        f("_isLoop", _isLoop);
        f("_isRandomPitch", _isRandomPitch);
    }

    const std::string& Name() const { return _name; }
    const AudioClip* Clip() const { return _clip.get(); }
    float Volume() const { return _volume; }
    float Pitch() const { return _pitch; }
    bool IsRandomPitch() const { return _isRandomPitch; }
    // The source made for this effect when the manager awoke.
    pf::AudioSource* AudioSource() const { return _audioSource.get(); }
    void SetAudioSource(pf::AudioSource* s) { _audioSource = s; }

private:
    std::string _name;
    AssetRef<AudioClip> _clip;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    bool _isLoop = false;
    bool _isRandomPitch = false;
    Ref<pf::AudioSource> _audioSource;
};

// A music track named by its file, loaded only once every asset is in: in a browser the creator's
// tracks come with the assets that stream in behind its first frame (sound starts with the first
// touch anyway), and the playlist starts when they arrive.
struct LaterTrack {
    std::string _name;
    std::string _clip;  // the file under assets/
    float _volume = 1.0f;
    void Describe(Fields& f) {
        f("_name", _name);
        f("_clip", _clip);
        f("_volume", _volume);
    }
};

class AudioManager : public Component {
    PF_TYPE(AudioManager)
public:
    // The manager of the current scene, or null.
    static AudioManager* Instance();

    void Describe(Fields& f) override;
    void Awake() override;
    // With _playOnStart, starts the playlist unless a track is already carried over.
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Plays the effect configured with this clip once (overlapping earlier plays of it). Accepts a
    // clip pointer or an AssetRef<AudioClip> field.
    void PlayEffect(AssetRef<AudioClip> clip);
    // The same, heard from where it happens on screen: a bomb on the left of the screen is
    // louder in the left speaker.
    void PlayEffectAt(AssetRef<AudioClip> clip, const Vec3& worldPosition);
    // Where a point of the world sits between the speakers as the main camera sees it: -1 at
    // the screen's left edge (and beyond), 1 at its right, 0 without a camera.
    static float PanFor(const Vec3& worldPosition);
    // How far from the middle the screen's edges are heard (1 would be one speaker alone).
    static constexpr float kEdgePan = 0.8f;
    // Starts the playlist with a random track, if music is enabled.
    void PlayMusic();
    // Stops the music and the playlist.
    void StopMusic();
    void StopAllEffects();

    // Set-up from code (scenes set these through the fields). The manager follows the music
    // switch of these settings.
    void SetSettingsInfo(SettingsInfo* s);
    void SetSoundsList(std::vector<Audio> sounds) { _soundsList = std::move(sounds); }
    void SetMusicList(std::vector<Audio> music) { _musicList = std::move(music); }
    void SetMusicLater(std::vector<LaterTrack> later) { _musicLater = std::move(later); }
    void SetPlayOnStart(bool on) { _playOnStart = on; }


    // Read access.
    const std::vector<Audio>& SoundsList() const { return _soundsList; }
    const std::vector<Audio>& MusicList() const { return _musicList; }
    // The music source; it lives on a scene object kept across scene loads.
    pf::AudioSource* MusicSource() const { return _musicSource.get(); }
    // The track being played (an empty record before the first).
    const Audio& CurrentBackgroundMusic() const { return _currentBackgroundMusic; }
    int BackgroundMusicNumber() const { return _backgroundMusicNumber; }
    bool IsMusicLoop() const { return _isMusicLoop; }

private:
    bool MusicEnabled() const;
    void ListenToSettings();
    void OnMusicEnableChanged(bool enabled);
    void InitializeSources();
    Audio GetBackgroundMusic();
    void SetMusicSource();
    void Play(const AudioClip* clip, float pan);
    // Hands the playlist's state to the manager of the next scene.
    void KeepMusicState() const;
    // Once every asset is in, the later tracks join the playlist; true when they just did.
    bool TakeLaterMusic();

    static RefBase instance_;

    Ref<SettingsInfo> _settingsInfo;
    std::vector<Audio> _soundsList;
    std::vector<Audio> _musicList;
    std::vector<LaterTrack> _musicLater;
    Ref<pf::AudioSource> _musicSource;
    std::vector<Ref<pf::AudioSource>> _currentAudioSorces;
    Audio _currentBackgroundMusic;
    int _backgroundMusicNumber = -1;
    bool _isMusicLoop = false;
    bool _playOnStart = false;
};

// Gives every button of the scene a short click through the scene's audio manager.
class ButtonSounds : public Component {
    PF_TYPE(ButtonSounds)
public:
    void Describe(Fields& f) override { f("_clip", _clip); }
    void Start() override;
    void PlayClick();

private:
    AssetRef<AudioClip> _clip;
};

// Plays one effect through the scene's audio manager when the scene starts (a reveal, a fanfare).
class StartSound : public Component {
    PF_TYPE(StartSound)
public:
    void Describe(Fields& f) override { f("_clip", _clip); }
    void Start() override;

private:
    AssetRef<AudioClip> _clip;
};

}  // namespace pf
