#!/bin/bash
# Runs the shared Ardour harness (../shared/ardourhost/run.sh, same arguments) and tells Ardour's own
# export fault apart from faults of the plug-in.
#
# Ardour 7.3's export overruns its own per-channel buffer (ARDOUR::PortExportChannel, 1024 samples):
# the chunk behind it is overwritten with audio samples, and ardour7-export aborts later in free()
# ("double free or corruption", "free(): invalid pointer", "free(): invalid next size",
# "corrupted size vs. prev_size"), in ~PortExportChannel or ExportGraphBuilder::reset. It aborts the
# same way with a do-nothing VST3 instrument of the same buses (16 stereo outputs, MIDI in and out)
# in the plug-in's place, and now and then with no plug-in at all (the track's instrument missing:
# "malloc_consolidate(): unaligned fastbin chunk detected" in ~PluginManager). A render that fails
# only that way, with any of glibc's heap-corruption messages, is reported as ARDOUR and does not
# count as a failure; one whose log shows the plug-in ending the process (a broken X connection, say)
# or any other end still does.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
HARNESS=${ARDOURHOST:-$HERE/../../../shared/ardourhost/run.sh}
WORK=${2:-/tmp/ardour-test/run}
HEAP='double free or corruption|free\(\): (invalid|corrupted)|corrupted (size vs\. prev_size|double-linked list|top size)|malloc(_consolidate)?\(\): |munmap_chunk\(\): invalid pointer'
PLUGIN_END='X connection to .* broken|XIO: +fatal'

ardours_heap_fault () { # log: an abort with a heap message and nothing of the plug-in's
	[ -f "$1" ] && grep -aqE "$HEAP" "$1" && ! grep -aqE "$PLUGIN_END" "$1"
}

failed=0; ardour=0
while IFS= read -r line; do
	case "$line" in
		"FAIL d.render_"*)
			case_=${line#FAIL d.render_}; case_=${case_%%:*}
			if ardours_heap_fault "$WORK/logs/export-$case_.log"; then
				echo "ARDOUR ${line#FAIL }"; ardour=$((ardour+1)); continue
			fi
			failed=$((failed+1)) ;;
		"RETRY d.render_"*)
			case_=${line#RETRY d.render_}; case_=${case_%%:*}
			ardours_heap_fault "$WORK/logs/export-$case_.attempt1.log" && line="$line [Ardour's export heap fault]" ;;
		FAIL*) failed=$((failed+1)) ;;
		SUMMARY:*) line="$line; of the failed, $ardour render(s) only by Ardour's export heap fault (not counted)" ;;
	esac
	echo "$line"
done < <(bash "$HARNESS" "$@")
[ $failed -eq 0 ]
