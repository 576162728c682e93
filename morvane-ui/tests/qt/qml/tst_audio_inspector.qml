import QtQuick
import QtTest
import Morvane

// The audio clip inspector: volume in percent to gain and keyframes at the
// playhead, fades within the clip's length, the noise toggle, the ducking
// row, the beat row, and the frame's column for media and generated clips.
// The volume samples and the ducking question are answered by the real
// inspector geometry; the edits are recorded.
Item {
    id: scene

    width: 800
    height: 900

    Component {
        id: frame_component

        AudioClipInspector {
            width: 300
            height: 700
        }
    }

    function type_text(text) {
        for (const c of text)
            test.keyClick(c)
    }

    TestCase {
        id: test

        name: "AudioInspector"
        when: windowShown

        property AudioClipInspector frame: null
        readonly property AudioMixInspector mix: frame ? frame.mix_section : null

        function initTestCase() {
            call_log.install_audio_inspector()
        }

        function init() {
            TimelineStore.playhead = 0
            TimelineStore.primary_track_id = "music"
            call_log.publish_timeline([{ id: "music", name: "Music", kind: 1, clips: [] }], [])
            frame = createTemporaryObject(frame_component, scene)
            frame.clip_row = call_log.audio_clip({})
            tryVerify(() => test.mix !== null)
            call_log.take()
        }

        function cleanup() {
            AppState.focus_request = 0
            TimelineStore.playhead = 0
            TimelineStore.primary_track_id = ""
            call_log.reset_project()
        }

        function commit_typed(row, text) {
            mouseClick(findChild(row, "value_box"))
            findChild(row, "value_input").selectAll()
            scene.type_text(text)
            keyClick(Qt.Key_Return)
        }

        function test_volume_shows_percent_and_commits_gain() {
            compare(findChild(mix.volume_row, "value_input").text, "100")
            commit_typed(mix.volume_row, "150")
            compare(call_log.take(), ["volume(a1,1.5,0,0)"])
        }

        function test_constant_volume_keeps_the_fades() {
            frame.clip_row = call_log.audio_clip({ volume: 0.5, fade_in: 1.5, fade_out: 2 })
            compare(findChild(mix.volume_row, "value_input").text, "50")
            commit_typed(mix.volume_row, "80")
            compare(call_log.take(), ["volume(a1,0.8,1.5,2)"])
        }

        function test_reset_commits_unit_gain() {
            frame.clip_row = call_log.audio_clip({ volume: 0.5 })
            mouseDoubleClickSequence(findChild(mix.volume_row, "caption"))
            compare(call_log.take(), ["volume(a1,1,0,0)"])
        }

        function test_animated_volume_writes_a_keyframe_at_the_playhead_or_the_nearest_frame_data() {
            // The clip spans ticks 30..89; keyframes at 40 and 80. Off the clip
            // the value shown is its nearest frame's, which the typed one replaces.
            return [
                { tag: "inside", playhead: 60, calls: ["keyframe(a1,volume,60,0.8,0,0)"] },
                { tag: "on a keyframe", playhead: 40, calls: ["keyframe(a1,volume,40,0.8,0,0)"] },
                { tag: "before the clip", playhead: 29, calls: ["keyframe(a1,volume,30,0.8,0,0)"] },
                { tag: "at its end tick", playhead: 90, calls: ["keyframe(a1,volume,89,0.8,0,0)"] }
            ]
        }

        function test_animated_volume_writes_a_keyframe_at_the_playhead_or_the_nearest_frame(data) {
            frame.clip_row = call_log.audio_clip({ start: 30, duration: 60, volume_keys: [[40, 0.5], [80, 1.5]] })
            TimelineStore.playhead = data.playhead
            commit_typed(mix.volume_row, "80")
            compare(call_log.take(), data.calls)
        }

        function test_playhead_samples_the_animated_volume() {
            frame.clip_row = call_log.audio_clip({ start: 30, duration: 60, volume_keys: [[40, 0.5], [80, 1.5]] })
            TimelineStore.playhead = 60
            compare(mix.volume_sample.volume, 1.0)
            compare(findChild(mix.volume_row, "value_input").text, "100")
            TimelineStore.playhead = 40
            compare(findChild(mix.volume_row, "value_input").text, "50")
            verify(mix.volume_row.keyframe_enabled)
            TimelineStore.playhead = 95
            verify(!mix.volume_row.keyframe_enabled)
        }

        function test_keyframe_toggle_adds_the_sampled_gain_or_removes() {
            frame.clip_row = call_log.audio_clip({ start: 30, duration: 60, volume_keys: [[40, 0.5], [80, 1.5]] })
            TimelineStore.playhead = 60
            mouseClick(findChild(mix.volume_row, "diamond"))
            TimelineStore.playhead = 40
            mouseClick(findChild(mix.volume_row, "diamond"))
            compare(call_log.take(), ["keyframe(a1,volume,60,1,0,0)", "remove_keyframe(a1,volume,40)"])
        }

        function test_easing_choice_rewrites_the_keyframe() {
            frame.clip_row = call_log.audio_clip({ start: 30, duration: 60, volume_keys: [[40, 0.5], [80, 1.5]] })
            TimelineStore.playhead = 40
            mix.volume_row.set_easing(3)
            compare(call_log.take(), ["keyframe(a1,volume,40,0.5,0,3)"])
        }

        function test_fade_limit_data() {
            return [
                { tag: "4 s clip", duration: 120, rate_num: 30, limit: 4 },
                { tag: "long clip", duration: 900, rate_num: 30, limit: 10 },
                { tag: "no rate", duration: 120, rate_num: 0, limit: 0 }
            ]
        }

        function test_fade_limit(data) {
            frame.clip_row = call_log.audio_clip({ duration: data.duration, rate_num: data.rate_num })
            compare(mix.fade_in_row.maximum, data.limit)
            compare(mix.fade_out_row.maximum, data.limit)
        }

        // Every call: a second one would be a second undo step. Leaving the
        // fade-in box after Enter sends nothing more.
        function test_each_fade_keeps_the_other() {
            frame.clip_row = call_log.audio_clip({ fade_in: 0.5, fade_out: 2 })
            commit_typed(mix.fade_in_row, "1.5")
            compare(call_log.take(), ["fades(a1,1.5,2)"])
            commit_typed(mix.fade_out_row, "3")
            compare(call_log.take(), ["fades(a1,0.5,3)"])
        }

        // A fade reads as the project keeps it, in whole frames (30/1
        // here), to the hundredth: a fade of one frame is not "0".
        function test_fades_read_as_kept_data() {
            return [
                { tag: "one frame", fade: 1 / 30, text: "0.03" },
                { tag: "five frames", fade: 5 / 30, text: "0.17" },
                { tag: "a second and a frame", fade: 31 / 30, text: "1.03" },
                { tag: "none", fade: 0, text: "0" }
            ]
        }

        function test_fades_read_as_kept(data) {
            frame.clip_row = call_log.audio_clip({ fade_in: data.fade, fade_out: data.fade })
            compare(findChild(mix.fade_in_row, "value_input").text, data.text)
            compare(findChild(mix.fade_out_row, "value_input").text, data.text)
        }

        // The keys and an assistive tool step a fade by the row's 0.1 s,
        // not by a hundredth of its 0..4 s; each step is one edit.
        function test_a_fade_steps_by_a_tenth_of_a_second() {
            frame.clip_row = call_log.audio_clip({ duration: 120, fade_in: 2 })
            compare(mix.fade_in_row.maximum, 4)
            const slider = findChild(mix.fade_in_row, "slider")
            const thumb = findChild(mix.fade_in_row, "thumb")
            mouseClick(thumb, 7, 7)
            call_log.take()
            keyPress(Qt.Key_Right)
            keyRelease(Qt.Key_Right)
            compare(call_log.take(), ["fades(a1,2.1,0)"])
            verify(assistive.act(slider, "decrease"))
            compare(call_log.take(), ["fades(a1,2,0)"])
        }

        function test_noise_box_sends_the_negation_of_the_row() {
            const before = AppState.focus_request
            mouseClick(mix.noise_box)
            mouseClick(mix.noise_box)
            compare(call_log.take(), ["denoise(a1,true)", "denoise(a1,true)"])
            compare(AppState.focus_request, before + 2)
            frame.clip_row = call_log.audio_clip({ denoise: true })
            compare(mix.noise_box.color, AppStore.theme.accent)
            mouseClick(mix.noise_box)
            compare(call_log.take(), ["denoise(a1,false)"])
        }

        function test_duck_row_only_under_a_voice_track() {
            verify(!mix.duck_row.item)
            compare(mix.implicitHeight, 242)
            call_log.publish_timeline([{ id: "music", name: "Music", kind: 1, clips: [] },
                                       { id: "voice", name: "Voice", kind: 1, duck_source: true, clips: [] }], [])
            tryVerify(() => mix.duck_row.item !== null)
            tryCompare(mix, "implicitHeight", 284)
            tryCompare(mix.beat_row, "y", 258)
            const button = mix.duck_row.item
            compare(button.height, 26)
            tryCompare(button, "width", button.button_width)
            mouseClick(button)
            compare(call_log.take(), ["duck(a1)"])
            // The voice track itself has nothing to duck under.
            TimelineStore.primary_track_id = "voice"
            tryVerify(() => mix.duck_row.item === null)
        }

        function test_beat_row_data() {
            return [
                { tag: "none", beats: [], caption: "Detect beats", count: "" },
                { tag: "one", beats: [15], caption: "Re-detect beats", count: "1 beats" },
                { tag: "twelve", beats: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12], caption: "Re-detect beats",
                  count: "12 beats" }
            ]
        }

        function test_beat_row(data) {
            frame.clip_row = call_log.audio_clip({ beats: data.beats })
            compare(mix.beat_button.text, data.caption)
            compare(mix.beat_button.x, 0)
            tryCompare(mix.beat_row, "y", 216)
            if (data.count === "") {
                verify(mix.clear_beats_button === null)
                verify(mix.beat_count_text === null)
            } else {
                compare(mix.beat_count_text.text, data.count)
                // The row's layout puts its cells on whole pixels.
                tryVerify(() => Math.abs(mix.clear_beats_button.parent.x - (mix.beat_button.width + 8)) < 1)
                tryVerify(() => Math.abs(mix.beat_count_text.parent.x - (mix.clear_beats_button.parent.x
                                                                        + mix.clear_beats_button.width + 8)) < 1)
                mouseClick(mix.clear_beats_button)
            }
            mouseClick(mix.beat_button)
            compare(call_log.take(), data.count === "" ? ["detect_beats(a1)"] : ["clear_beats(a1)", "detect_beats(a1)"])
        }

        function test_header_is_not_a_control() {
            const before = AppState.focus_request
            mouseClick(findChild(mix.header, "title"))
            mouseClick(findChild(mix.header, "reset"))
            compare(call_log.take(), [])
            // The clicks fall through to the background, nothing else.
            compare(AppState.focus_request, before + 2)
        }

        function test_column_for_media_and_generated_clips() {
            compare(frame.column_width, 290)
            compare(frame.section_column.x, 5)
            tryCompare(mix, "width", 258)
            compare(mix.parent.x, 16)
            compare(mix.parent.y, 0)
            // Mix, divider, speed (no keep-pitch row) and speed ramp (no ramp).
            compare(frame.content_height, 16 + 242 + 16 + 1 + 16 + 112 + 16 + 176 + 16)
            compare(frame.divider.height, 1)
            frame.clip_row = call_log.audio_clip({ media_id: "" })
            tryVerify(() => frame.mix_section === null && frame.divider === null)
            tryCompare(frame, "content_height", 32)
            frame.clip_row = call_log.audio_clip({ id: "a2" })
            tryVerify(() => frame.mix_section !== null)
        }

        function test_background_clicks_and_tabs() {
            compare(frame.tab_header.current_tab, 0)
            const before = AppState.focus_request
            mouseClick(frame.viewport, 150, 640)
            compare(AppState.focus_request, before + 1)
            verify(!frame.scroll_area.show_vbar)
            frame.height = 50 + 610
            tryVerify(() => frame.scroll_area.show_vbar)
            frame.height = 50 + 611
            tryVerify(() => !frame.scroll_area.show_vbar)
        }
    }
}
