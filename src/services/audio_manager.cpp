#include "services/audio_manager.h"

#include "data/settings_info.h"
#include <algorithm>

#include "engine/assets_in.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/ui.h"

namespace pf {

PF_REGISTER_COMPONENT(AudioManager);
PF_REGISTER_COMPONENT(ButtonSounds);
PF_REGISTER_COMPONENT(StartSound);

RefBase AudioManager::instance_;

namespace {
// The music source and the playlist's state between scenes. A stale source (the engine was shut
// down) means nothing is carried.
// NOTE: kept by the engine, so a new engine never sees a track whose clip the old one freed.
struct KeptMusic : EngineState<KeptMusic> {
    // Sound draws its chances (effect pitch, the next track) from a stream of its own, so that
    // switching the sound off, or a track ending sooner or later on a real device than on the
    // silent one, never changes what the game's own randomness does next: a seeded run and a
    // replay play the same with or without sound.
    explicit KeptMusic(Engine& e) : random(e.options().seed ^ 0x50D5EED50D5EEDull) {}
    Rng random;
    Ref<pf::AudioSource> source;
    bool isMusicLoop = false;
    int backgroundMusicNumber = -1;
    Audio current;
};
PF_ENGINE_STATE(KeptMusic, 110);
KeptMusic& Kept() { return KeptMusic::Get("the music kept across scenes"); }

pf::AudioSource* KeptMusicSource() {
    KeptMusic& k = Kept();
    if (k.source == nullptr) {
        k.isMusicLoop = false;
        k.backgroundMusicNumber = -1;
        k.current = Audio();
        GameObject* go = CreateGameObject("Music");
        DontDestroyOnLoad(go);
        k.source = go->AddComponent<pf::AudioSource>();
    }
    return k.source.get();
}
}  // namespace

AudioManager* AudioManager::Instance() { return dynamic_cast<AudioManager*>(instance_.GetObject()); }

void AudioManager::Describe(Fields& f) {
    f("_settingsInfo", _settingsInfo);
    f("_soundsList", _soundsList);
    f("_musicList", _musicList);
    f("_musicLater", _musicLater);
    f("_playOnStart", _playOnStart);
}

void AudioManager::SetSettingsInfo(SettingsInfo* s) {
    _settingsInfo = Ref<SettingsInfo>(s);
    ListenToSettings();
}

void AudioManager::ListenToSettings() {
    if (SettingsInfo* s = _settingsInfo.get()) {
        s->OnMusicEnableChanged.Remove(this, &AudioManager::OnMusicEnableChanged);
        s->OnMusicEnableChanged.Add(this, &AudioManager::OnMusicEnableChanged);
    }
}

void AudioManager::OnMusicEnableChanged(bool enabled) {
    if (enabled) PlayMusic();
    else StopMusic();
}

void AudioManager::Awake() {
    AudioManager* current = Instance();
    if (current && current != this) Destroy(&gameObject());
    else instance_ = RefBase(this);
    InitializeSources();
    ListenToSettings();
    // The playlist goes on where the previous scene's manager left it.
    const KeptMusic& k = Kept();
    _isMusicLoop = k.isMusicLoop;
    _backgroundMusicNumber = k.backgroundMusicNumber;
    _currentBackgroundMusic = k.current;
}

void AudioManager::Start() {
    TakeLaterMusic();
    if (_playOnStart && !_isMusicLoop) PlayMusic();
}

bool AudioManager::TakeLaterMusic() {
    if (_musicLater.empty() || !AllAssetsIn()) return false;
    for (const LaterTrack& t : _musicLater)
        _musicList.emplace_back(t._name, &Assets::Load<AudioClip>(t._clip), t._volume);
    _musicLater.clear();
    return true;
}

void AudioManager::KeepMusicState() const {
    KeptMusic& k = Kept();
    k.isMusicLoop = _isMusicLoop;
    k.backgroundMusicNumber = _backgroundMusicNumber;
    k.current = _currentBackgroundMusic;
}

void AudioManager::OnDestroy() {
    if (Instance() == this) instance_.Reset();
}

// Without settings the music and effects play, as with the default setting.
bool AudioManager::MusicEnabled() const {
    SettingsInfo* s = _settingsInfo.get();
    return s == nullptr || s->IsMusicEnable();
}

void AudioManager::InitializeSources() {
    _currentAudioSorces.clear();
    _musicSource = KeptMusicSource();
    for (Audio& a : _soundsList) {
        auto* src = gameObject().AddComponent<pf::AudioSource>();
        a.SetAudioSource(src);
        src->SetClip(a.Clip());
        src->SetVolume(a.Volume());
        src->SetReverbZoneMix(0.0f);
        src->SetPitch(a.Pitch());
    }
}

void AudioManager::PlayEffect(AssetRef<AudioClip> clip) { Play(clip.get(), 0.0f); }

void AudioManager::PlayEffectAt(AssetRef<AudioClip> clip, const Vec3& worldPosition) {
    Play(clip.get(), PanFor(worldPosition));
}

float AudioManager::PanFor(const Vec3& worldPosition) {
    Camera* cam = Camera::main();
    const float w = static_cast<float>(Screen::width());
    if (!cam || w <= 0) return 0.0f;
    Vec3 s = cam->WorldToScreenPoint(worldPosition);
    if (s.z <= 0) return 0.0f;  // behind the camera: heard in the middle
    return std::clamp(s.x / w * 2.0f - 1.0f, -1.0f, 1.0f) * kEdgePan;
}

void AudioManager::Play(const AudioClip* c, float pan) {
    if (!MusicEnabled()) return;
    Audio* found = nullptr;
    for (Audio& a : _soundsList) {
        if (a.Clip() == c) {
            found = &a;
            break;
        }
    }
    if (!found) {
        Log::Error("Effect " + (c ? c->Name() : std::string("null")) + " not found!");
        return;
    }
    float pitch = found->Pitch();
    if (found->IsRandomPitch()) pitch += Kept().random.Range(-0.2f, 0.2f);
    pf::AudioSource* src = found->AudioSource();
    if (!src) return;  // the manager's object was never awake
    src->SetPitch(pitch);
    src->SetVolume(found->Volume());
    src->PlayOneShot(found->Clip(), 1.0f, pan);
}

void AudioManager::PlayMusic() {
    if (!MusicEnabled()) return;
    StopMusic();
    if (_musicList.empty()) {
        if (!_musicLater.empty()) return;  // the playlist starts when its tracks are in
        Log::Error("AudioManager on " + gameObject().Name() + ": the music list is empty");
        return;
    }
    _isMusicLoop = true;
    // Every track gets its stream ready now, so that the next one starts without making it.
    for (Audio& a : _musicList)
        if (a.Clip()) AudioSystem::Get().backend().Prepare(*a.Clip());
    _currentBackgroundMusic = GetBackgroundMusic();
    SetMusicSource();
    KeepMusicState();
}

void AudioManager::StopMusic() {
    _isMusicLoop = false;
    if (auto* m = _musicSource.get()) m->Stop();
    KeepMusicState();
}

void AudioManager::StopAllEffects() {
    for (auto& s : _currentAudioSorces)
        if (s != nullptr) s->Stop();
}

Audio AudioManager::GetBackgroundMusic() {
    int n = static_cast<int>(_musicList.size());
    if (n == 1) return _musicList[0];
    int k;
    do {
        k = Kept().random.Range(0, n);
    } while (k == _backgroundMusicNumber);
    _backgroundMusicNumber = k;
    return _musicList[k];
}

void AudioManager::SetMusicSource() {
    pf::AudioSource* m = _musicSource.get();
    if (!m) return;
    m->SetVolume(_currentBackgroundMusic.Volume());
    m->SetClip(_currentBackgroundMusic.Clip());
    m->SetLoop(false);
    m->Play();
}

void AudioManager::Update() {
    if (TakeLaterMusic() && _playOnStart && !_isMusicLoop) PlayMusic();
    pf::AudioSource* m = _musicSource.get();
    if (m && !m->isPlaying() && _isMusicLoop) PlayMusic();
}

void ButtonSounds::Start() {
    for (Button* b : CurrentScene().FindAll<Button>()) b->onClick.Add(this, &ButtonSounds::PlayClick);
}

void ButtonSounds::PlayClick() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayEffect(_clip);
}

void StartSound::Start() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayEffect(_clip);
}

}  // namespace pf
