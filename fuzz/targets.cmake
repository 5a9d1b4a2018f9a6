# The fuzz targets; each has an entry function vbfuzz::<name>, a seed corpus in corpus/<name>/ and the
# inputs that ever failed in regressions/<name>/.
set(VELBROOK_FUZZ_TARGETS
    hostState
    projectArchive
    audioFile
    beatJson
    configIni
    mediaDb
    controllerMidi
    samplePath
    updateReply)
