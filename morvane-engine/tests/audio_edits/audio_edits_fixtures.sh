#!/usr/bin/env bash
# Generates the media of the ducking and beat tests into $1/engine_audio_edits:
# two spoken phrases and a voice track made of them with pauses around and
# between them, a music bed, a 120 BPM click track and a file that is no
# media at all. Existing files are kept; each file is written under a
# temporary name first, so an interrupted run never leaves a half-written
# fixture behind.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/engine_audio_edits"

make phrase_a.wav 'espeak-ng -w "$tmp" "Turn the music down while I am speaking."'
make phrase_b.wav 'espeak-ng -w "$tmp" "Now it may come back up again."'
# 1 s of silence, phrase a, a 2 s pause, phrase b, 3 s of silence.
make voice.wav 'ff -i phrase_a.wav -i phrase_b.wav -filter_complex "[0:a]adelay=1000,apad=pad_dur=2[a];[a][1:a]concat=n=2:v=0:a=1,apad=pad_dur=3" -c:a pcm_s16le -f wav "$tmp"'
# A low tone under quiet pink noise, 12 s, stereo.
make music.wav 'ff -f lavfi -i "sine=frequency=220:sample_rate=44100:duration=12" -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:sample_rate=44100:duration=12" -filter_complex "[0:a][1:a]amix=inputs=2,aformat=channel_layouts=stereo" -c:a pcm_s16le -f wav "$tmp"'
# Clicks of 10 ms (a 3 kHz burst) every 0.5 s, the first at 0.1 s, 10 s at
# 44100 Hz stereo, so the analysis resamples.
make clicks_120bpm.wav 'ff -f lavfi -i "aevalsrc=exprs=if(lt(mod(t-0.1\,0.5)\,0.01)*gte(t\,0.1)\,0.8*sin(2*PI*3000*t)\,0):s=44100:c=stereo:d=10" -c:a pcm_s16le -f wav "$tmp"'
make not_media.wav 'echo "this is not audio" >"$tmp"'
# 6 s of pink noise, the same on both channels, for the noise reduction
# across cuts.
make pink_noise.wav 'ff -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=6:seed=11" -ac 2 -c:a pcm_f32le -f wav "$tmp"'
# Music-like material for the stretcher across cuts: a melody of notes with
# their harmonics, a new note every half second, swelling twice a second,
# over quiet pink noise; 10 s, stereo.
make melody.wav 'ff -f lavfi -i "aevalsrc=exprs=(0.7+0.3*cos(4*PI*t))*(0.25*sin(2*PI*196*(1+0.25*floor(mod(2*t\,4)))*t)+0.12*sin(4*PI*196*(1+0.25*floor(mod(2*t\,4)))*t)+0.06*sin(6*PI*196*(1+0.25*floor(mod(2*t\,4)))*t)):s=48000:c=stereo:d=10" -f lavfi -i "anoisesrc=color=pink:amplitude=0.03:sample_rate=48000:duration=10:seed=5" -filter_complex "[0:a][1:a]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo" -c:a pcm_s16le -f wav "$tmp"'
# Speech that goes on for several seconds, for the same.
make speech.wav 'espeak-ng -w "$tmp" "A stretched voice keeps its level across every cut: the words after a split sound as loud as they did in the whole clip, at twice the speed and along a ramp."'
# A rising ramp (sample n is n / 262144) whose picture starts half a second
# after it, for the sound of a project saved by an earlier version.
make late_picture_ramp.mkv 'ff -f lavfi -i "aevalsrc=n/262144|-n/262144:s=48000:d=3" -itsoffset 0.5 \
  -f lavfi -i "testsrc2=s=64x36:r=24:d=2" -map 1:v -map 0:a -c:v libx264 -preset ultrafast -c:a pcm_f32le \
  -f matroska "$tmp"'
# A chord of whole-period tones (200, 300 and 500 Hz repeat exactly every
# 240, 160 and 96 samples at 48 kHz), 10 s, stereo, for the sound of a part
# against its whole clip.
make chord.wav 'ff -f lavfi -i "aevalsrc=exprs=0.2*sin(2*PI*200*t)+0.15*sin(2*PI*300*t)+0.1*sin(2*PI*500*t):s=48000:c=stereo:d=10" -c:a pcm_f32le -f wav "$tmp"'
