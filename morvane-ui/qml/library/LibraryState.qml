pragma Singleton
import QtQuick

// The library panel's own choices: the category shown and the section of
// the media and audio categories.
QtObject {
    // media, audio, text, stickers, effects or transitions
    property string active_category: "media"
    // local, stock or ai
    property string media_section: "local"
    // local, sfx, stock or ai
    property string audio_section: "local"
}
