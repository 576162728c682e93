.pragma library
// The earliest a test can see a QML timer of `ms` fire: QML timers are
// coarse timers, which Qt may fire up to 5 % early, and Date.now() counts
// whole milliseconds. A loaded machine only makes them later.
function earliest(ms) {
    return Math.floor(ms * 0.95) - 1
}
