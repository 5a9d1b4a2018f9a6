#!/usr/bin/env python3
"""Writes src/samples/AnalyserReferenceCases.cpp, the sample-name analyser's reference cases.

758 sample-like paths, in runs by folder, with the tempo, instrument class and key that the analyser
is expected to find for them. The collection follows a fixed tally (file types, tempo ranges and most
frequent tempi, keys, instrument classes, one-shots without a tempo); each name is built so that its
expected values follow from the naming rules, and the analyser's tests check both the tally and that
every case gives what it expects.

    python3 tools/make_analyser_reference_cases.py [output.cpp]     # write the table
    python3 tools/make_analyser_reference_cases.py --check          # print the tally only
"""
import os
import random
import sys
from collections import Counter

rng = random.Random(20240611)
ROOT = 'C:\\Samples\\'


def expand(counts):
    return [value for value, n in counts.items() for _ in range(n)]


# Every tempo and key of the collection, drawn without replacement.
TEMPI = expand({66: 1, 70: 2, 72: 1, 75: 2, 76: 1, 78: 1, 79: 2,
                80: 5, 82: 3, 84: 4, 85: 8, 86: 3, 87: 2, 88: 4, 90: 10, 92: 3, 94: 2, 95: 3, 96: 1, 98: 1,
                100: 12, 102: 3, 104: 3, 105: 5, 106: 2, 108: 4, 110: 10, 112: 5, 114: 3, 115: 6, 116: 3, 118: 5,
                120: 29, 121: 3, 122: 12, 123: 5, 124: 20, 125: 47, 126: 118, 127: 8, 128: 20, 129: 2, 130: 12,
                132: 5, 134: 4, 135: 4, 136: 2, 138: 2,
                140: 26, 142: 2, 145: 3, 150: 4, 155: 2, 158: 1,
                160: 6, 165: 3, 170: 8, 172: 2, 174: 40, 175: 3, 180: 2, 185: 1})
KEYS = expand({'G#': 34, 'C': 29, 'F': 24, 'A': 23, 'D': 18, 'G': 16, 'E': 14, 'Am': 11, 'Fm': 10, 'Em': 8,
               'Dm': 7, 'D#': 7, 'B': 6, 'Bbm': 6, 'Cm': 6, 'F#': 5, 'Gm': 4, 'Ab': 3, 'Ebm': 2, 'Abm': 2,
               'Bm': 2, 'Bb': 2, 'C#': 2, 'Dbm': 1, 'Gm7': 1, 'D7': 1, 'F#m': 1, 'Db': 1})
assert len(TEMPI) == 516 and len(KEYS) == 246

T, K = object(), object()   # placeholders: a tempo from the pool, a key from the pool


class Case:
    def __init__(self, folder, name, cls, bpm, key, ext, i):
        self.folder, self.name, self.cls, self.bpm, self.key, self.ext, self.i = folder, name, cls, bpm, key, ext, i


FOLDERS = {}   # folder -> the tempo its genre centres on, which orders the tempo pool


def folder(path, centre=0):
    FOLDERS[path] = centre
    return path


# Words that describe a sound without naming an instrument (checked against every keyword rule).
DESC = ['Tight', 'Dusty', 'Heavy', 'Swing', 'Rolling', 'Punchy', 'Shuffle', 'Deep', 'Dirty', 'Warm', 'Lazy',
        'Jazzy', 'Raw', 'Funky', 'Crisp', 'Classic', 'Broken', 'Urban', 'Smooth', 'Chunky', 'Dub', 'Dry',
        'Soft', 'Hard', 'Bright', 'Dark', 'Lofi', 'Vintage', 'Modern', 'Analog', 'Groovy', 'Bouncy']


def c(fold, pattern, cls, tempo=None, key=None, ext='.wav', i=1):
    """One case. The pattern uses {T} tempo, {K} key, {N} running number (two digits, so never a
    tempo) and {D} a descriptor; a tempo or key left open is drawn from the pool."""
    return Case(fold, pattern, cls, T if '{T}' in pattern and tempo is None else tempo,
                K if '{K}' in pattern and key is None else key, ext, i)


def group(fold, n, pattern, cls, start=1, **kw):
    return [c(fold, pattern, cls, i=start + j, **kw) for j in range(n)]


R = []   # the runs, in table order: (folder, cases)


def add(fold, *lists):
    R.append((fold, [x for l in lists for x in l]))


AFRO_DRUMS = folder('Afro House\\Drum Loops', 122)
AFRO_PERC = folder('Afro House\\Percussion Loops', 122)
AFRO_BASS = folder('Afro House\\Bass Loops', 122)
DEEP_DRUMS = folder('Deep House Essentials\\Drum Loops', 126)
DEEP_TOPS = folder('Deep House Essentials\\Top Loops', 126)
DEEP_BASS = folder('Deep House Essentials\\Bass Loops', 126)
DEEP_SYNTH = folder('Deep House Essentials\\Synth Loops', 126)
TECH_DRUMS = folder('Tech House Tools\\Drum Loops', 125)
TECH_PERC = folder('Tech House Tools\\Percussion Loops', 125)
TECH_BASS = folder('Tech House Tools\\Bass Loops', 125)
TECH_KICKS = folder('Tech House Tools\\One Shots\\Kicks')
TECH_SNARES = folder('Tech House Tools\\One Shots\\Snares')
TECH_HATS = folder('Tech House Tools\\One Shots\\Hats')
TECHNO_DRUMS = folder('Techno Warehouse\\Drum Loops', 130)
TECHNO_TOPS = folder('Techno Warehouse\\Top Loops', 130)
TECHNO_SYNTH_BASS = folder('Techno Warehouse\\Synth Bass', 130)
DNB_DRUMS = folder('Liquid DnB\\Drum Loops', 174)
DNB_BASS = folder('Liquid DnB\\Bass Loops', 174)
DNB_MUSIC = folder('Liquid DnB\\Music Loops', 174)
JUNGLE = folder('Jungle Breaks\\Breaks', 165)
DUBSTEP_DRUMS = folder('Dubstep Pressure\\Drum Loops', 140)
DUBSTEP_BASS = folder('Dubstep Pressure\\Bass Loops', 140)
TRAP_DRUMS = folder('Trap Nation\\Drum Loops', 145)
TRAP_SHOTS = folder('Trap Nation\\One Shots')
BOOMBAP_DRUMS = folder('Golden Era\\Drum Loops', 90)
BOOMBAP_BASS = folder('Golden Era\\Bass Loops', 90)
LOFI_DRUMS = folder('Lofi Hip Hop\\Drum Loops', 78)
LOFI_KEYS = folder('Lofi Hip Hop\\Keys', 80)
FUNK_DRUMS = folder('Funk Sessions\\Drum Loops', 105)
FUNK_GUITARS = folder('Funk Sessions\\Guitar Loops', 105)
FUNK_BASS = folder('Funk Sessions\\Bass Loops', 105)
DISCO_DRUMS = folder('Disco Fever\\Drum Loops', 118)
DISCO_ORCH = folder('Disco Fever\\Orchestral Loops', 118)
LATIN_LOOPS = folder('Latin Percussion\\Loops', 110)
LATIN_SHOTS = folder('Latin Percussion\\One Shots')
WORLD_LOOPS = folder('World Percussion\\Loops', 100)
WORLD_SHOTS = folder('World Percussion\\One Shots')
VOCAL_LOOPS = folder('Vocal Sessions\\Vocal Loops', 124)
VOCAL_SHOTS = folder('Vocal Sessions\\Vocal One Shots')
NOTES_BASS = folder('Multisampled Notes\\Bass')
NOTES_SUB = folder('Multisampled Notes\\Sub Bass')
HITS_808 = folder('Bass Hits\\808')
KIT_CYMBALS = folder('Drum Kits\\Cymbals')
KIT_TOMS = folder('Drum Kits\\Toms')
KIT_CLAPS = folder('Drum Kits\\Claps and Snaps')
KIT_HATS = folder('Drum Kits\\Hats')
BRUSHES = folder('Brushes Kit\\Loops', 96)
CHIMES = folder('Chimes and Glass')
STYLE = folder('Style Loops', 115)
MELODIC = folder('Melodic Loops', 124)
GARAGE_DRUMS = folder('Garage Cuts\\Drum Loops', 132)
TRANCE_SYNTH = folder('Progressive Trance\\Synth Loops', 138)
FX_DESIGN = folder('Sound Design Toolkit\\Extras', 126)


# The first visit to each folder; the first case is a drum loop at 122.
add(AFRO_DRUMS,
    [c(AFRO_DRUMS, 'Afro_Drum_Loop_{T}_{N}', 1, tempo=122, i=1)],
    group(AFRO_DRUMS, 6, 'Afro_Drum_Loop_{T}_{N}', 1, start=2),
    group(AFRO_DRUMS, 3, '{D} Tribal Drums {T}', 1, start=8))
add(AFRO_PERC, group(AFRO_PERC, 10, 'Afro_Perc_Loop_{T}_{N}', 12))
add(AFRO_BASS, group(AFRO_BASS, 8, '{D}_Bass_{T}_{K}', 17))
add(DEEP_DRUMS,
    group(DEEP_DRUMS, 16, 'DHE_126_Drum_Loop_{N}', 1, tempo=126),
    group(DEEP_DRUMS, 4, 'DHE_Drums_{D}_{T}', 1, start=17),
    [c(DEEP_DRUMS, 'DHE_Drum_Fill_{N}', 1, i=3)])
add(DEEP_TOPS,
    group(DEEP_TOPS, 8, 'DHE_Top_Loop_{T}_{N}', 11),
    [c(DEEP_TOPS, 'DHE_Top_Loop_126bpm_{N}', 11, tempo=126, i=9)],
    group(DEEP_TOPS, 3, 'DHE_Hats_Loop_{T}_{N}', 5))
add(DEEP_BASS, group(DEEP_BASS, 10, 'DHE_Bass_Loop_{T}_{K}_{N}', 17))
add(DEEP_SYNTH, group(DEEP_SYNTH, 8, 'DHE_Synth_Lead_{D}_{T}_{K}', 15))
add(TECH_DRUMS,
    group(TECH_DRUMS, 12, 'THT_126_Drum_Loop_{N}', 1, tempo=126),
    group(TECH_DRUMS, 6, 'THT_{T}_Full_Beat_{N}', 1, start=13))
add(TECH_PERC, group(TECH_PERC, 10, 'THT_Perc_{D}_{T}', 12), group(TECH_PERC, 2, 'THT_Perc_FX_{T}_{N}', 22))
add(TECH_BASS, group(TECH_BASS, 8, 'THT_Bassline_{T}_{K}_{N}', 17))
add(TECH_KICKS,
    group(TECH_KICKS, 6, 'THT_Kick_{D}_{N}', 3),
    group(TECH_KICKS, 2, 'THT_Kick_{D}_{N}', 3, start=7, ext=''))
add(TECH_SNARES, group(TECH_SNARES, 4, 'THT_Snare_{D}_{N}', 4), group(TECH_SNARES, 3, 'THT_SD_{D}_{N}', 4, start=5))
add(TECH_HATS,
    group(TECH_HATS, 4, 'THT_Hihat_{D}_{N}', 5),
    group(TECH_HATS, 2, 'THT_Open_Hat_{D}_{N}', 6),
    group(TECH_HATS, 3, 'THT_Closed_Hat_{D}_{N}', 7))
add(TECHNO_DRUMS,
    group(TECHNO_DRUMS, 8, 'Techno_Drum_Loop_{T}_{N}', 1),
    group(TECHNO_DRUMS, 4, 'Techno_Drums_{T}_BPM_{N}', 1, start=9))
add(TECHNO_TOPS,
    group(TECHNO_TOPS, 8, 'Techno_Top_{D}_{T}', 11),
    group(TECHNO_TOPS, 3, 'Techno_Hats_{T}_{N}', 5),
    [c(TECHNO_TOPS, 'Techno_FX_Noise_{T}_{N}', 22)])
add(TECHNO_SYNTH_BASS, group(TECHNO_SYNTH_BASS, 8, 'Synth_Bass_{D}_{T}_{K}', 16))
add(DNB_DRUMS,
    group(DNB_DRUMS, 10, 'DnB_Drum_Loop_{D}_{T}', 1),
    group(DNB_DRUMS, 4, 'DnB_Drum_Loop_{T}BPM_{N}', 1, start=11))
add(DNB_BASS, group(DNB_BASS, 8, 'DnB_Bass_{T}_{K}_{N}', 17), group(DNB_BASS, 5, 'DnB_Reese_Synth_Bass_{T}_{K}', 16))
add(DNB_MUSIC, group(DNB_MUSIC, 2, 'DnB_FX_Loop_{D}_{T}', 22))
add(JUNGLE, group(JUNGLE, 12, 'Jungle_Break_{D}_{T}', 1), group(JUNGLE, 2, 'Jungle_Siren_{D}_{T}', 44))
add(DUBSTEP_DRUMS, group(DUBSTEP_DRUMS, 12, 'Dubstep_Drums_{T}_{N}', 1))
add(DUBSTEP_BASS, group(DUBSTEP_BASS, 10, 'Dubstep_Saw_Bass_{D}_{T}_{K}', 16), group(DUBSTEP_BASS, 3, 'Dubstep_Bass_Loop_{T}_{K}', 17))
add(TRAP_DRUMS,
    group(TRAP_DRUMS, 7, 'Trap_Drum_Loop_{D}_{T}', 1),
    group(TRAP_DRUMS, 3, 'Trap_Drums_{T}_bpm_{N}', 1, start=8),
    group(TRAP_DRUMS, 2, 'Trap_Snare_Roll_{T}_{N}', 4))
add(TRAP_SHOTS, [c(TRAP_SHOTS, 'Trap_Zap_{D}_{N}', 70, i=4), c(TRAP_SHOTS, 'Trap_Click_{D}_{N}', 73, i=5)])
add(BOOMBAP_DRUMS,
    group(BOOMBAP_DRUMS, 11, 'Golden_Drums_{D}_{T}', 1),
    group(BOOMBAP_DRUMS, 3, 'Golden_Drums_{T}bpm_{D}', 1, start=12),
    [c(BOOMBAP_DRUMS, 'Golden_Scratch_{D}_{N}', 91)])
add(BOOMBAP_BASS, group(BOOMBAP_BASS, 4, 'Golden_Bass_{D}_{T}_{K}', 17), group(BOOMBAP_BASS, 6, 'Golden_Bass_Loop_{T}_{N}', 17, start=5))
add(LOFI_DRUMS, group(LOFI_DRUMS, 10, 'Lofi_Drums_{D}_{T}', 1))
add(LOFI_KEYS,
    group(LOFI_KEYS, 3, 'Lofi_EPiano_{D}_{T}_{K}', 20),
    group(LOFI_KEYS, 6, 'Lofi_Piano_Chords_{T}_{K}_{N}', 21),
    group(LOFI_KEYS, 2, 'Lofi_Rhodes_{D}_{T}_{K}', 32))
add(FUNK_DRUMS, group(FUNK_DRUMS, 12, 'Funk_Drum_Loop_{T}_{N}', 1))
add(FUNK_GUITARS,
    group(FUNK_GUITARS, 5, 'Funk_Acoustic_Guitar_{T}_{K}', 18),
    group(FUNK_GUITARS, 9, 'Funk_Electric_Guitar_{D}_{T}_{K}', 19))
add(FUNK_BASS, group(FUNK_BASS, 6, 'Funk_Bass_{D}_{T}_{K}', 17), group(FUNK_BASS, 6, 'Funk_Bass_Loop_{T}_{N}', 17, start=7))
add(DISCO_DRUMS, group(DISCO_DRUMS, 10, 'Disco_Drum_Loop_{T}_{N}', 1))
add(DISCO_ORCH,
    [c(DISCO_ORCH, 'Disco_Horn_Section_{T}_{K}', 29), c(DISCO_ORCH, 'Disco_Orchestra_Swell_{T}_{K}', 40),
     c(DISCO_ORCH, 'Disco_Violin_Phrase_{T}_{N}', 66), c(DISCO_ORCH, 'Disco_Orch_Hit_{K}', 68)])
add(LATIN_LOOPS,
    group(LATIN_LOOPS, 4, 'Latin_Perc_Loop_{T}_{N}', 12),
    group(LATIN_LOOPS, 5, 'Latin_Shaker_Loop_{T}_{N}', 26),
    group(LATIN_LOOPS, 6, 'Latin_Conga_Loop_{D}_{T}', 27),
    [c(LATIN_LOOPS, 'Latin_Bongo_Loop_{T}_{N}', 28)],
    group(LATIN_LOOPS, 4, 'Latin_Tambourine_{D}_{T}', 33),
    [c(LATIN_LOOPS, 'Latin_Cabasa_Loop_{T}_{N}', 47)])
add(LATIN_SHOTS,
    group(LATIN_SHOTS, 6, 'Clave_{D}_{N}', 67),
    group(LATIN_SHOTS, 3, 'Agogo_{D}_{N}', 71),
    group(LATIN_SHOTS, 3, 'Guiro_{D}_{N}', 85),
    [c(LATIN_SHOTS, 'Maracas_{D}_{N}', 87), c(LATIN_SHOTS, 'Timbales_{D}_{N}', 89), c(LATIN_SHOTS, 'Cuica_{D}_{N}', 83)],
    group(LATIN_SHOTS, 5, 'Castanets_{D}_{N}', 82),
    [c(LATIN_SHOTS, 'Vibraslap_{D}_{N}', 90), c(LATIN_SHOTS, 'Cow_{D}_{N}', 63)])
add(WORLD_LOOPS,
    group(WORLD_LOOPS, 4, 'World_Perc_{D}_{T}', 12),
    group(WORLD_LOOPS, 2, 'Djembe_Loop_{T}_{N}', 30),
    group(WORLD_LOOPS, 3, 'Tabla_Loop_{D}_{T}', 31))
add(WORLD_SHOTS,
    group(WORLD_SHOTS, 3, 'Darbuka_{D}_{N}', 74),
    group(WORLD_SHOTS, 3, 'Taiko_{D}_{N}', 79),
    group(WORLD_SHOTS, 3, 'Gong_{D}_{N}', 84),
    [c(WORLD_SHOTS, 'Hosho_{D}_{N}', 86), c(WORLD_SHOTS, 'Bougarabou_{D}_{N}', 81), c(WORLD_SHOTS, 'Surdu_{D}_{N}', 78)],
    )
add(VOCAL_LOOPS,
    group(VOCAL_LOOPS, 4, 'Vocal_Loop_{D}_{T}_{K}', 23),
    [c(VOCAL_LOOPS, 'Voice_FX_{T}_{K}', 22)])
add(VOCAL_SHOTS, [c(VOCAL_SHOTS, 'Male_Shout_{D}_{N}', 24), c(VOCAL_SHOTS, 'Chant_Shot_{N}', 65)])
add(NOTES_BASS, [c(NOTES_BASS, 'Bass_{K}_{N}', 17, key='G#', i=3)], group(NOTES_BASS, 19, 'Bass_{K}_{N}', 17, start=4))
add(NOTES_SUB, group(NOTES_SUB, 9, 'Sub_Bass_{K}_{N}', 17), group(NOTES_SUB, 3, 'Sub_Bass_{K}_{N}', 17, start=10, ext='.aif'))
add(HITS_808, group(HITS_808, 12, '808_Bass_{D}_{N}', 17), group(HITS_808, 12, 'Bass_Hit_{D}_{N}', 17))
add(KIT_CYMBALS,
    group(KIT_CYMBALS, 3, 'Crash_{D}_{N}', 60),
    group(KIT_CYMBALS, 2, 'Ride_{D}_{N}', 45),
    group(KIT_CYMBALS, 3, 'Cymbal_{D}_{N}', 41, ext='.aif'),
    group(KIT_CYMBALS, 2, 'China_{D}_{N}', 41, start=4),
    [c(KIT_CYMBALS, 'Splash_{D}_{N}', 80)])
add(KIT_TOMS, group(KIT_TOMS, 2, 'Tom_{D}_{N}', 10), [c(KIT_TOMS, 'Rimshot_{D}_{N}', 61), c(KIT_TOMS, 'Stick_{D}_{N}', 62)])
add(KIT_CLAPS, [c(KIT_CLAPS, 'Clap_{D}_{N}', 46), c(KIT_CLAPS, 'Finger_Snap_{D}_{N}', 64)])
add(KIT_HATS,
    group(KIT_HATS, 3, 'Hihat_{D}_{N}', 5),
    group(KIT_HATS, 2, 'OHH_{D}_{N}', 6),
    group(KIT_HATS, 2, 'Pedal_Hat_{D}_{N}', 8),
    [c(KIT_HATS, 'Half_Open_Hat_{D}_{N}', 9)])
add(BRUSHES,
    group(BRUSHES, 4, 'Brush_Kit_{D}_{T}', 35),
    [c(BRUSHES, 'Brush_Top_{T}_{N}', 37), c(BRUSHES, 'Brush_Snare_{T}_{N}', 38)])
add(CHIMES,
    group(CHIMES, 4, 'Chimes_{D}_{K}', 75),
    group(CHIMES, 3, 'Wind_Chimes_{D}_{N}', 75, start=5),
    [c(CHIMES, '250_Chime_{D}', 75), c(CHIMES, 'Glass_Tap_{K}', 76)])
add(STYLE,
    [c(STYLE, 'Disco_{T}', 0), c(STYLE, 'Wah-Wah_{T}', 0), c(STYLE, 'Township_{T}', 0),
     c(STYLE, 'Latin_Vibe_{T}', 0), c(STYLE, 'Impact_{T}', 97, tempo=126)])
add(MELODIC,
    group(MELODIC, 3, 'Melody_{D}_{T}_{K}', 42),
    group(MELODIC, 2, 'Music_Loop_{T}_{K}_{N}', 42),
    [c(MELODIC, 'Dream_{D}_{T}_{K}', 42),
     c(MELODIC, 'Marimba_{D}_{T}_{K}', 34), c(MELODIC, 'Mandolin_{D}_{T}_{K}', 39),
     c(MELODIC, 'Flute_{D}_{T}_{K}', 43), c(MELODIC, 'Arp_Pluck_{T}_{K}', 48),
     ])
add(GARAGE_DRUMS, group(GARAGE_DRUMS, 10, 'Garage_Drums_{D}_{T}', 1), group(GARAGE_DRUMS, 6, 'Garage_Top_Loop_{T}_{N}', 11))
add(TRANCE_SYNTH, group(TRANCE_SYNTH, 10, 'Trance_Synth_{D}_{T}_{K}', 15), group(TRANCE_SYNTH, 2, 'Trance_Synth_FX_{T}_{N}', 22))

# Later visits to folders shown before.
add(AFRO_DRUMS, group(AFRO_DRUMS, 3, 'Afro_Drum_Loop_{T}_{N}', 1, start=12))
add(DEEP_TOPS, group(DEEP_TOPS, 7, 'DHE_Top_Shuffle_{T}_{N}', 11, start=10))
add(AFRO_PERC, group(AFRO_PERC, 6, 'Afro_Perc_Loop_{T}_{N}', 12, start=11))
add(TECH_KICKS, group(TECH_KICKS, 4, 'THT_BD_{D}_{N}', 3, start=9))
add(AFRO_BASS, group(AFRO_BASS, 4, '{D}_Bass_{T}_{K}', 17, start=9))
add(NOTES_BASS, group(NOTES_BASS, 20, 'Bass_Long_{K}_{N}', 17))
add(TECHNO_DRUMS, group(TECHNO_DRUMS, 4, 'Techno_Drum_Loop_{T}_{N}', 1, start=13))
add(DEEP_BASS, group(DEEP_BASS, 6, 'DHE_Bass_Loop_{T}_{K}_{N}', 17, start=11))
add(TECH_PERC, group(TECH_PERC, 6, 'THT_Perc_Loop_{T}_{N}', 12, start=13))
add(HITS_808, group(HITS_808, 12, '808_Bass_{D}_{N}', 17, start=13))
add(TECHNO_TOPS, group(TECHNO_TOPS, 6, 'Techno_Top_Loop_{T}_{N}', 11, start=9))
add(KIT_HATS, group(KIT_HATS, 3, 'CHH_{D}_{N}', 7))
add(TECH_BASS, group(TECH_BASS, 6, 'THT_Bassline_{T}_{K}_{N}', 17, start=9))
add(DNB_DRUMS, group(DNB_DRUMS, 4, 'DnB_Drum_Loop_{D}_{T}', 1, start=15))
add(TECHNO_SYNTH_BASS, group(TECHNO_SYNTH_BASS, 6, 'Synth_Bass_{D}_{T}_{K}', 16, start=9))
add(LATIN_SHOTS, group(LATIN_SHOTS, 3, 'Block_{D}_{N}', 72))
add(NOTES_SUB, group(NOTES_SUB, 12, 'Sub_Bass_{K}_{N}', 17, start=13))
add(DNB_BASS, group(DNB_BASS, 6, 'DnB_Bass_{T}_{K}_{N}', 17, start=9))
add(LATIN_LOOPS, group(LATIN_LOOPS, 4, 'Latin_Perc_Loop_{T}_{N}', 12, start=5))
add(DUBSTEP_DRUMS, group(DUBSTEP_DRUMS, 3, 'Dubstep_Drums_{T}_{N}', 1, start=13))
add(KIT_CYMBALS, [c(KIT_CYMBALS, 'Ride_{D}_{N}', 45, i=3), c(KIT_CYMBALS, 'Crash_{D}_{N}', 60, i=4)])
add(WORLD_SHOTS, group(WORLD_SHOTS, 3, 'Timpani_{D}_{N}', 69), [c(WORLD_SHOTS, 'Triangle_{D}_{N}', 77)])
add(HITS_808, group(HITS_808, 12, 'Bass_Hit_{D}_{N}', 17, start=13))
add(DUBSTEP_BASS, group(DUBSTEP_BASS, 4, 'Dubstep_Saw_Bass_{D}_{T}_{K}', 16, start=11))
add(VOCAL_LOOPS, group(VOCAL_LOOPS, 3, 'Female_Vocal_{T}_{K}_{N}', 25))
add(WORLD_LOOPS, group(WORLD_LOOPS, 4, 'World_Perc_{D}_{T}', 12, start=5))
add(LOFI_DRUMS, group(LOFI_DRUMS, 4, 'Lofi_Drums_{D}_{T}', 1, start=11))
add(MELODIC, [c(MELODIC, 'Synth_Pad_{D}_{T}_{K}', 50), c(MELODIC, 'Bell_Tone_{T}_{K}', 52)])
add(FUNK_BASS, group(FUNK_BASS, 4, 'Funk_Bass_Loop_{T}_{N}', 17, start=13))
add(GARAGE_DRUMS, group(GARAGE_DRUMS, 6, 'Garage_Top_Loop_{T}_{N}', 11, start=7))

# The last run: acoustic and sub basses, stabs, cello, harp and the effects one-shots. Where the
# rules decide otherwise than the instrument suggests, the case expects what the rules give.
add(FX_DESIGN, [
    c(FX_DESIGN, 'Upright_Bass_{T}_{K}', 92, tempo=90, key='Am'),
    c(FX_DESIGN, 'Acoustic_Bass_{T}_{K}', 92, tempo=100, key='E'),
    c(FX_DESIGN, 'Sub_Bass_Loop_{T}_{K}', 17, tempo=126, key='C'),   # "bass" decides before "sub"
    c(FX_DESIGN, 'Synth_Stab_{T}_{K}', 94),
    c(FX_DESIGN, 'Synth_Chord_{T}_{K}', 94),
    c(FX_DESIGN, 'Cello_Phrase_{T}_{K}', 95),
    c(FX_DESIGN, 'Harp_Gliss_{T}_{K}', 48),                             # "harp" holds "arp"
    c(FX_DESIGN, 'Impact_Heavy_{N}', 97, i=1),
    c(FX_DESIGN, 'Boom_Deep_{N}', 97, i=2),
    c(FX_DESIGN, 'Riser_Long_{N}', 98, i=1),
    c(FX_DESIGN, 'Buildup_Long_{N}', 98, i=2),
    c(FX_DESIGN, 'Downlifter_Dark_{N}', 99, i=1),
    c(FX_DESIGN, 'Fall_Down_{N}', 99, i=2),
    c(FX_DESIGN, 'Sweep_Up_{N}', 100, i=1),
    c(FX_DESIGN, 'Whoosh_Fast_{N}', 100, i=2),
    c(FX_DESIGN, 'Reverse_Vocal_{T}_{K}', 23, tempo=126),              # "voc" decides before "revers"
    c(FX_DESIGN, 'Glitch_Loop_{T}_{N}', 102, i=1),
    c(FX_DESIGN, 'Vinyl_Crackle_{N}', 103, i=1),
    c(FX_DESIGN, 'Tape_Wobble_{N}', 103, i=2),
    c(FX_DESIGN, 'Ambience_Room_{N}', 104, i=1),
    c(FX_DESIGN, 'Atmos_Dark_{N}', 104, i=2),
    c(FX_DESIGN, 'Drone_Low_{N}', 104, i=3),
    c(FX_DESIGN, 'Crowd_Cheer_{N}', 105, i=1),
    c(FX_DESIGN, 'Audience_Applause_{N}', 105, i=2),
    c(FX_DESIGN, 'Vocal_Chop_{T}_{K}', 23),
])


def build():
    cases = [x for _, cs in R for x in cs]

    tempi = Counter(TEMPI)
    for x in cases:
        if x.bpm is not None and x.bpm is not T:
            tempi[x.bpm] -= 1
    assert min(tempi.values()) >= 0

    # Drum loops at 126 without a key are exactly the library-prefixed ones; the other 126s go to
    # the loops of the folders nearest that tempo, and the rest of the pool, in order, to the
    # folders in the order of their tempo.
    open_cases = [(n, x) for n, x in enumerate(cases) if x.bpm is T]
    near = sorted((nx for nx in open_cases if nx[1].cls != 1), key=lambda nx: (abs(FOLDERS[nx[1].folder] - 126), nx[0]))
    for n, x in near[:tempi[126]]:
        x.bpm = 126
    tempi[126] = 0
    rest = sorted((nx for nx in open_cases if nx[1].bpm is T), key=lambda nx: (FOLDERS[nx[1].folder], nx[0]))
    pool = sorted(tempi.elements())
    assert len(pool) == len(rest)
    for (n, x), bpm in zip(rest, pool):
        x.bpm = bpm

    keys = Counter(KEYS)
    for x in cases:
        if x.key is not None and x.key is not K:
            keys[x.key] -= 1
    pool = sorted(keys.elements())
    rng.shuffle(pool)
    for x in cases:
        if x.key is K:
            x.key = pool.pop()
    assert not pool

    offset = {}
    for x in cases:
        d = offset.setdefault(x.folder, len(offset) * 5)
        name = x.name.replace('{T}', str(x.bpm)).replace('{K}', x.key or '').replace('{N}', '%02d' % x.i) \
                     .replace('{D}', DESC[(d + x.i) % len(DESC)])
        x.path = ROOT + x.folder + '\\' + name + x.ext
    assert len(set(x.path for x in cases)) == len(cases)
    return cases


def cpp_string(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


CPP_HEAD = '''// Generated by tools/make_analyser_reference_cases.py; edit the generator, not this file.
#include "samples/SampleNameParser.h"

#include <iterator>

namespace
{
struct Row
{
    const char* path;
    int bpm;
    int instrumentClass;
    const char* key;
};

// Sample names as libraries ship them (drum, bass, synth, vocal and effect loops and one-shots), in
// runs by folder, with the tempo, instrument class and key that the analyser finds at a preferred
// tempo of 120.
const Row rows[] = {
'''
CPP_TAIL = '''};
} // namespace

const juce::Array<ReferenceCase>& SampleNameParser::referenceCases()
{
    static const juce::Array<ReferenceCase> cases = []
    {
        juce::Array<ReferenceCase> result;
        result.ensureStorageAllocated ((int) std::size (rows));

        for (auto& row : rows)
            result.add ({ row.instrumentClass, row.bpm, juce::String::fromUTF8 (row.path), juce::String (row.key), {} });

        return result;
    }();

    return cases;
}
'''


def main():
    cases = build()
    if '--check' in sys.argv:
        print(len(cases), 'cases,', len(R), 'runs over', len(FOLDERS), 'folders')
        print('classes', sorted(Counter(x.cls for x in cases).items()))
        print('without tempo', sum(1 for x in cases if not x.bpm), 'with a key', sum(1 for x in cases if x.key))
        return
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'src', 'samples', 'AnalyserReferenceCases.cpp')
    with open(out, 'w') as f:
        f.write(CPP_HEAD)
        for x in cases:
            f.write('    { %s, %d, %d, %s },\n' % (cpp_string(x.path), x.bpm or 0, x.cls, cpp_string(x.key or '')))
        f.write(CPP_TAIL)


if __name__ == '__main__':
    main()
