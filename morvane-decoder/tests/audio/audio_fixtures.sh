#!/usr/bin/env bash
# Generates the audio fixtures of the decoder tests into $1/decoder-audio.
# Existing files are kept; each is written under a temporary name first, so an
# interrupted run never leaves a half-written fixture behind.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/decoder-audio"

# Left: a 440 Hz tone; right: a rising chirp, so that no two spans of the
# signal are alike and a wrong position shows as wrong samples.
signal='aevalsrc=exprs=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*(200+150*t)*t):s=44100:d=8'
make signal.wav 'ff -f lavfi -i "$signal" -c:a pcm_s16le -f wav "$tmp"'
make signal.flac 'ff -f lavfi -i "$signal" -c:a flac -f flac "$tmp"'
make signal.mp3 'ff -f lavfi -i "$signal" -c:a libmp3lame -b:a 192k -f mp3 "$tmp"'
# Sound that starts 1.5 s after the picture.
make late_audio.mkv 'ff -f lavfi -i "color=c=black:s=32x32:r=10:d=4" -itsoffset 1.5 -i signal.flac -map 0:v -map 1:a -c:v ffv1 -c:a flac -f matroska "$tmp"'
# MPEG-TS: timestamps start well above zero.
make signal.ts 'ff -i signal.wav -c:a mp2 -b:a 192k -f mpegts "$tmp"'
# A clap and its flash at the same instant, 1 s into the picture: frame 25
# of 25 fps is bright and a 20 ms burst starts with it. MPEG-TS, where the
# streams start apart: naturally (the muxer offsets the picture by the audio
# encoder's delay), and with the sound starting 0.4 s (whole frames) before the picture.
flash='color=c=black:s=64x64:r=25:d=3,geq=lum=if(eq(N\,25)\,235\,16):cb=128:cr=128'
clap() { echo "aevalsrc=exprs=if(between(t\,$1\,$1+0.02)\,0.8*sin(2*PI*1000*t)\,0):s=48000:d=$2"; }
make av_sync_mp2.ts 'ff -f lavfi -i "$flash" -f lavfi -i "$(clap 1 3)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a mp2 -f mpegts "$tmp"'
make av_sync_aac.ts 'ff -f lavfi -i "$flash" -f lavfi -i "$(clap 1 3)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -f mpegts "$tmp"'
make av_sync_lead.ts 'ff -itsoffset 0.4 -f lavfi -i "$flash" -f lavfi -i "$(clap 1.4 3.4)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a mp2 -f mpegts "$tmp"'
# The same kind of signal at 48 kHz in Matroska, WebM and Ogg, whose
# timestamps are rounded (to the millisecond) or whose codecs start with a
# delay (Opus pre-skip, Vorbis's first packet); with FFmpeg's own decode of
# each as raw float stereo, the reference for where the sound starts.
signal48='aevalsrc=exprs=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*(200+150*t)*t):s=48000:d=10'
make aac.mkv 'ff -f lavfi -i "$signal48" -c:a aac -aac_pns 0 -b:a 128k -f matroska "$tmp"'
make opus.webm 'ff -f lavfi -i "$signal48" -c:a libopus -b:a 96k -f webm "$tmp"'
make opus.mkv 'ff -f lavfi -i "$signal48" -c:a libopus -b:a 96k -f matroska "$tmp"'
make vorbis.webm 'ff -f lavfi -i "$signal48" -c:a libvorbis -q:a 4 -f webm "$tmp"'
make vorbis.ogg 'ff -f lavfi -i "$signal48" -c:a libvorbis -q:a 4 -f ogg "$tmp"'
make opus.ogg 'ff -f lavfi -i "$signal48" -c:a libopus -b:a 96k -f ogg "$tmp"'
# Stream-copy cuts of the Ogg Vorbis file from 2.5 s: timestamps counted
# from the cut (what lies before it has negative ones), and kept as they were
# (the sound starts late, its first packet decoding to nothing).
make cut_vorbis.ogg 'ff -ss 2.5 -i vorbis.ogg -c copy -f ogg "$tmp"'
make late_vorbis.ogg 'ff -ss 2.5 -i vorbis.ogg -c copy -copyts -f ogg "$tmp"'
for f in aac.mkv opus.webm opus.mkv vorbis.webm vorbis.ogg opus.ogg cut_vorbis.ogg late_vorbis.ogg; do
  make "$f.f32" "ff -i $f -f f32le -ac 2 -ar 48000 \"\$tmp\""
  make "$f.placed.f32" "ff -i $f -af aresample=async=1:min_hard_comp=0.005:first_pts=0 -f f32le -ac 2 -ar 48000 \"\$tmp\""
  make "$f.mono.f32" "ff -i $f -af aresample=async=1:min_hard_comp=0.005:first_pts=0 -f f32le -ac 1 \"\$tmp\""
done
# Twenty seconds at 48 kHz whose tone and chirp switch on and off, so that
# encoders change block sizes often (Vorbis: short blocks right after long
# ones, which Ogg's timestamps place late), in each codec and container the
# reader seeks in exactly.
gated='aevalsrc=exprs=0.4*sin(2*PI*440*t)*gt(sin(2*PI*3.1*t)\,0)|0.4*sin(2*PI*(200+150*t)*t)*gt(sin(2*PI*2.3*t)\,0):s=48000:d=20'
make gated.wav 'ff -f lavfi -i "$gated" -c:a pcm_s16le -f wav "$tmp"'
make gated_vorbis.ogg 'ff -i gated.wav -c:a libvorbis -q:a 4 -f ogg "$tmp"'
make gated_vorbis_native.ogg 'ff -i gated.wav -c:a vorbis -strict experimental -f ogg "$tmp"'
make gated_aac.m4a 'ff -i gated.wav -c:a aac -aac_pns 0 -b:a 128k -f mp4 "$tmp"'
make gated_aac.mka 'ff -i gated.wav -c:a aac -aac_pns 0 -b:a 128k -f matroska "$tmp"'
make gated_alac.m4a 'ff -i gated.wav -c:a alac -f mp4 "$tmp"'
make gated.mp3 'ff -i gated.wav -c:a libmp3lame -b:a 192k -f mp3 "$tmp"'
# Decoders whose output after a seek differs in its noise (AAC noise
# substitution, AC-3 dither), though not in its position.
noisy='aevalsrc=exprs=0.3*sin(2*PI*(200+150*t)*t)+0.2*(random(0)-0.5)|0.3*sin(2*PI*440*t)+0.2*(random(1)-0.5):s=48000:d=6'
make aac_pns.mkv 'ff -f lavfi -i "$noisy" -c:a aac -aac_pns 1 -b:a 64k -f matroska "$tmp"'
make ac3.mkv 'ff -f lavfi -i "$noisy" -c:a ac3 -b:a 192k -f matroska "$tmp"'
# Sound whose container's length is missing or stale: Opus in WebM written
# live (no Duration, no Cues), an Ogg Opus and a FLAC cut from 2.5 s by a
# stream copy (which keep the uncut file's figure), and a raw ADTS stream;
# with FFmpeg's own decode of each.
make live_opus.webm 'ff -f lavfi -i "$signal48" -c:a libopus -b:a 96k -live 1 -cluster_time_limit 1000 -f webm "$tmp"'
make cut_opus.ogg 'ff -ss 2.5 -i opus.ogg -c copy -f ogg "$tmp"'
make cut_signal.flac 'ff -ss 2.5 -i signal.flac -c copy -f flac "$tmp"'
make signal.aac 'ff -f lavfi -i "$signal48" -c:a aac -aac_pns 0 -b:a 128k -f adts "$tmp"'
for f in live_opus.webm cut_opus.ogg cut_signal.flac signal.aac; do
  make "$f.f32" "ff -i $f -f f32le -ac 2 -ar 48000 \"\$tmp\""
  make "$f.placed.f32" "ff -i $f -af aresample=async=1:min_hard_comp=0.005:first_pts=0 -f f32le -ac 2 -ar 48000 \"\$tmp\""
done
# Vorbis and Opus beside a picture in Ogg (Theora), WebM (VP8) and Matroska
# (FFV1), whole, and cut from 2.5 s by a stream copy (not in Ogg, where
# FFmpeg's muxer writes the cut Theora's first timestamps as garbage); with
# FFmpeg's own decode of each put on the file's timeline.
pic48='color=c=gray:s=32x32:r=25:d=10'
for codec in opus vorbis; do
  case $codec in opus) audio="-c:a libopus -b:a 96k" ;; *) audio="-c:a libvorbis -q:a 4" ;; esac
  make "pic_$codec.ogg" "ff -f lavfi -i '$pic48' -f lavfi -i '$signal48' -c:v libtheora -q:v 5 $audio -f ogg \"\$tmp\""
  make "pic_$codec.webm" "ff -f lavfi -i '$pic48' -f lavfi -i '$signal48' -c:v libvpx -b:v 100k $audio -f webm \"\$tmp\""
  make "pic_$codec.mkv" "ff -f lavfi -i '$pic48' -f lavfi -i '$signal48' -c:v ffv1 $audio -f matroska \"\$tmp\""
  for ext in webm mkv; do
    make "cut_pic_$codec.$ext" "ff -ss 2.5 -i pic_$codec.$ext -c copy -f $([ $ext = mkv ] && echo matroska || echo $ext) \"\$tmp\""
  done
done
# PCM beside a picture in Matroska, at 48 and 44.1 kHz: its packets have
# one size, and their millisecond timestamps fall between samples.
make pic_pcm.mkv "ff -f lavfi -i '$pic48' -f lavfi -i '$signal48' -c:v ffv1 -c:a pcm_s16le -f matroska \"\$tmp\""
make pic_pcm44.mkv "ff -f lavfi -i '$pic48' -f lavfi -i '$signal' -c:v ffv1 -c:a pcm_s16le -shortest -f matroska \"\$tmp\""
for f in pic_opus.ogg pic_opus.webm pic_opus.mkv pic_vorbis.ogg pic_vorbis.webm pic_vorbis.mkv \
  cut_pic_opus.webm cut_pic_opus.mkv cut_pic_vorbis.webm cut_pic_vorbis.mkv pic_pcm.mkv pic_pcm44.mkv; do
  make "$f.placed.f32" "ff -loglevel fatal -i $f -map 0:a -af aresample=async=1:min_hard_comp=0.005:first_pts=0 -f f32le -ac 2 -ar 48000 \"\$tmp\""
done
# The clap and flash of av_sync_*.ts in Matroska, whose timestamps are rounded.
make av_sync_aac.mkv 'ff -f lavfi -i "$flash" -f lavfi -i "$(clap 1 3)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -f matroska "$tmp"'
# The codec's delay and padding, each stream on the file's own timeline,
# damaged files; and FFmpeg's own decode of each.
sound_timeline_fixtures
make signal.mp3.f32 'ff -i signal.mp3 -f f32le -ac 2 "$tmp"'
# Analysis fixtures.
make tone440_48k.wav 'ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" -ac 2 -c:a pcm_f32le -f wav "$tmp"'
# Clicks of 10 ms at 120 BPM, the first at 0.1 s.
make clicks_120bpm.wav 'ff -f lavfi -i "aevalsrc=exprs=if(lt(mod(t-0.1\,0.5)\,0.01)*gte(t\,0.1)\,0.8*sin(2*PI*3000*t)\,0):s=22050:d=12" -c:a pcm_s16le -f wav "$tmp"'
# Three minutes of the same clicks, read at the rate the analysis uses, and
# clicks that start after two seconds of silence.
make clicks_120bpm_3min.wav 'ff -f lavfi -i "aevalsrc=exprs=if(lt(mod(t-0.1\,0.5)\,0.01)*gte(t\,0.1)\,0.8*sin(2*PI*3000*t)\,0):s=22050:d=180" -c:a pcm_s16le -f wav "$tmp"'
make clicks_120bpm_silent_start.wav 'ff -f lavfi -i "aevalsrc=exprs=if(lt(mod(t-2\,0.5)\,0.01)*gte(t\,2)\,0.8*sin(2*PI*3000*t)\,0):s=22050:d=30" -c:a pcm_s16le -f wav "$tmp"'
# Real speech followed by two seconds of silence.
make speech_raw.wav 'espeak-ng -w "$tmp" "The quick brown fox jumps over the lazy dog. Sound and picture meet on the timeline, where every clip keeps its own volume."'
make speech48.wav 'ff -i speech_raw.wav -af "apad=pad_dur=2" -ar 48000 -ac 2 -c:a pcm_f32le -f wav "$tmp"'
# Peaks: sizes and levels chosen so that bucket edges and clamping show.
make samples1500.wav 'ff -f lavfi -i "aevalsrc=exprs=0.25*sin(2*PI*440*t)+0.5*gte(n\,1024)*sin(2*PI*440*t):s=48000" -af "atrim=end_sample=1500" -c:a pcm_f32le -f wav "$tmp"'
make square_loud.wav 'ff -f lavfi -i "aevalsrc=exprs=if(lt(mod(t\,0.01)\,0.005)\,2\,-2):s=48000:d=0.5" -c:a pcm_f32le -f wav "$tmp"'
make square_full.wav 'ff -f lavfi -i "aevalsrc=exprs=if(lt(mod(t\,0.01)\,0.005)\,1\,-1):s=48000:d=0.5" -c:a pcm_f32le -f wav "$tmp"'
for rate in 48000 44100 22050; do
  make "sine_${rate}.wav" "ff -f lavfi -i 'sine=frequency=300:sample_rate=${rate}:duration=1' -c:a pcm_s16le -f wav \"\$tmp\""
done
make no_samples.wav 'ff -f lavfi -i "anullsrc=r=48000:cl=mono" -t 0 -c:a pcm_s16le -f wav "$tmp"'
# Bad input.
make video_only.mkv 'ff -f lavfi -i "color=c=red:s=32x32:r=10:d=1" -c:v ffv1 -f matroska "$tmp"'
make signal.m4a 'ff -i signal.wav -c:a aac -b:a 96k -f mp4 "$tmp"'
make truncated.m4a 'head -c $(( $(stat -c %s signal.m4a) / 2 )) signal.m4a >"$tmp"'
make text.mp3 'echo "this is not audio at all" >"$tmp"'
# A FLAC whose frames are overwritten with noise after its header.
make corrupt.flac 'cp signal.flac "$tmp"; head -c 200000 /dev/urandom | dd of="$tmp" bs=1 seek=8192 conv=notrunc status=none'
