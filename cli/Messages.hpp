/*
 * Defines the command-line strings as inline constexpr string_view, grouped by the commands that
 * print them. A text is either printed as it stands or passed to message(), which fills its "{}"
 * marks strictly left to right, one argument each. So every caller's arguments must come in the
 * order the marks appear. Texts that end in "\n" are whole lines for an output stream. In the
 * forward commands, the ones without a newline go to fail() or are joined into a longer line.
 * One/Many pairs leave the choice of singular or plural to the caller.
 */
#pragma once

#include "Message.hpp"

#include <string_view>

// Every text the command line prints of its own, in one table so that a catalogue of another
// language can take its place; message() puts the arguments in place of the "{}" marks. Texts that
// come from the core (incident texts, relative times, snooze words) are not here.
namespace korvane::Messages {

// Shared by several commands
inline constexpr std::string_view noCurrentIncidentWithID = "No current incident with id {}";

// list, history, show
inline constexpr std::string_view numbersNotKept =
    "Could not keep the numbers of this list in {}; use the ids\n";
inline constexpr std::string_view noCurrentIncidents = "No current incidents.\n";
// Starts with "\n", so the heading is set off by a blank line from what was printed before it.
inline constexpr std::string_view ssvcHeading = "\nCISA SSVC\n";
// Starts with " · " and ends with a newline, so it completes a line the caller has already begun.
inline constexpr std::string_view raised = " · raised {}\n";
// Has no mark and no newline, so it stands as a word the caller places itself.
inline constexpr std::string_view dismissed = "Dismissed";
inline constexpr std::string_view snoozedUntil = "Snoozed, {}\n";
inline constexpr std::string_view watchedTerm = "Watched: {}\n";
inline constexpr std::string_view sourcesLine = "Sources: {}\n";
// Differs from noCurrentIncidentWithID only in lacking the word "current"; both take the id as
// their one mark.
inline constexpr std::string_view noIncidentWithID = "No incident with id {}";
inline constexpr std::string_view wentUp = "Went up: {}";
inline constexpr std::string_view sinceLastSeen = "Since last seen:";
inline constexpr std::string_view idLine = "id {}";

// dismiss, clear, restore
inline constexpr std::string_view dismissedCriticalOne = "Dismissed {} critical incident.\n";
// One and Many differ only in the noun, and both take the count as their mark. The caller chooses,
// as statusLine does for itemCountOne when the count is exactly 1.
inline constexpr std::string_view dismissedCriticalMany = "Dismissed {} critical incidents.\n";
inline constexpr std::string_view dismissedIncident = "Dismissed {}.\n";
// The program and command names are written into the text, not passed as arguments.
inline constexpr std::string_view dismissNeedsIncidents =
    "korvane dismiss: give incident numbers or ids, or --critical";
inline constexpr std::string_view dismissedOne = "Dismissed {} incident.\n";
inline constexpr std::string_view dismissedMany = "Dismissed {} incidents.\n";
inline constexpr std::string_view restoreNeedsIncidents =
    "korvane restore: give incident numbers or ids, or --last";
// No mark and no trailing newline, like noDismissedIncidentWithID below.
inline constexpr std::string_view nothingToRestore =
    "Nothing to restore: no current incident is dismissed";
inline constexpr std::string_view noDismissedIncidentWithID =
    "No dismissed current incident with id {}";
inline constexpr std::string_view restoredIncident = "Restored {}.\n";

// watch-list, snooze, wake
inline constexpr std::string_view noWatchTerms =
    "No watch terms. Add one with: korvane watch-list add TERM\n";
inline constexpr std::string_view watchListNeedsTerm =
    "korvane watch-list: give a term, e.g. korvane watch-list add Okta";
inline constexpr std::string_view alreadyWatched = "Already watched: {}\n";
inline constexpr std::string_view notInWatchList = "Not in the watch list: {}";
// Two marks, filled in order: the term, then the text inside the parentheses. noLongerWatching
// takes the same two.
inline constexpr std::string_view watching = "Watching {} ({})\n";
inline constexpr std::string_view noLongerWatching = "No longer watching {} ({})\n";
// The second mark sits inside single quotes, so the rejected text shows where it begins and ends.
inline constexpr std::string_view snoozeDurations = "korvane snooze: snooze for {}, not '{}'";
inline constexpr std::string_view snoozedIncident = "Snoozed {} ({})\n";
// The 8 hours is literal text, not an argument, so no caller value changes it.
inline constexpr std::string_view snoozedCriticalIncident =
    "Snoozed {} ({}; a critical incident sleeps 8 hours at most)\n";
inline constexpr std::string_view noSnoozedIncidentWithID = "No snoozed incident with id {}";
inline constexpr std::string_view wokeIncident = "Woke {}.\n";

// scan, watch
inline constexpr std::string_view scanning = "Scanning…";
// Two marks in order around the slash. The ellipsis is one code point of three bytes, so
// displayLength counts "Scanning…" as 9.
inline constexpr std::string_view scanProgress = "Scanning… {}/{} sources";
// Begins and ends with blanks, so it joins text on both sides without extra spacing.
inline constexpr std::string_view waitingFor = " — waiting for: ";
inline constexpr std::string_view forwardingFailed = "Forwarding to {} failed: {}";
inline constexpr std::string_view noSourcesOn = "No sources are switched on.\n";
inline constexpr std::string_view scanError = "korvane scan: {}\n";
// Four marks filled in order; this pair too differs only in the last noun.
inline constexpr std::string_view scanSummaryOne = "{}  scanned: {} ok, {} failed; {} incident";
inline constexpr std::string_view scanSummaryMany = "{}  scanned: {} ok, {} failed; {} incidents";
inline constexpr std::string_view watchConfigError =
    "korvane watch: {}; only the extra feeds are read\n";
// One mark, for the number of minutes; the rest, including the key hint, is fixed text.
inline constexpr std::string_view watchingEvery = "Watching: a scan every {} min; Ctrl-C stops.";
inline constexpr std::string_view stopped = "Stopped.";

// sources, feeds
inline constexpr std::string_view sourceHeaderID = "ID";
inline constexpr std::string_view sourceHeaderType = "TYPE";
inline constexpr std::string_view sourceHeaderName = "NAME";
inline constexpr std::string_view sourceHeaderState = "STATE";
inline constexpr std::string_view sourceHeaderLastSuccess = "LAST SUCCESS";
inline constexpr std::string_view sourceHeaderLastResult = "LAST RESULT";
inline constexpr std::string_view never = "never";
inline constexpr std::string_view notRunYet = "not run yet";
// resultOK and statusOK hold the same word as separate entries, so a catalogue may word them
// apart.
inline constexpr std::string_view resultOK = "ok";
inline constexpr std::string_view resultFailed = "failed: {}";
inline constexpr std::string_view unknownError = "unknown error";
// Three state words with no marks, printed as they stand.
inline constexpr std::string_view sourceDisabled = "disabled";
inline constexpr std::string_view sourceEnabled = "enabled";
inline constexpr std::string_view sourceUnusable = "unusable";
// Names the file sources.json literally and has no mark.
inline constexpr std::string_view sourcesConfigInvalid =
    "sources.json in the resource bundle is missing or invalid; only extra feeds are read\n";
inline constexpr std::string_view notAFeedAddress = "Not an http or https feed address: {}";
inline constexpr std::string_view alreadyInList = "Already in the list: {}\n";
inline constexpr std::string_view addedFeed = "Added {}\n";
inline constexpr std::string_view noExtraFeeds =
    "No extra feeds. Add one with: korvane feeds add URL\n";
inline constexpr std::string_view notInList = "Not in the list: {}\n";
inline constexpr std::string_view removedFeed = "Removed {}\n";

// forward
inline constexpr std::string_view criticalOnly = "Critical only";
// minimumText fills this with SeverityInfo::label of the minimum. It uses criticalOnly for
// critical instead, so "and above" never follows the highest severity.
inline constexpr std::string_view severityAndAbove = "{} and above";
// The accepted words are written out here, not taken from the parsers, so this text alone lists
// them.
inline constexpr std::string_view minTakes = "--min takes low, medium, high or critical";
inline constexpr std::string_view typeTakes = "--type takes ntfy, webhook, slack or discord";
// addTarget fills it with the refusal first and the masked address second.
inline constexpr std::string_view targetRefused = "{}: {}";
// Three marks: the kind's label, the masked address, then minimumText in the parentheses.
inline constexpr std::string_view addedTarget = "Added {} target {} ({}).\n";
inline constexpr std::string_view noTargets =
    "No forwarding targets. Add one with: korvane forward add URL [--min high]\n";
inline constexpr std::string_view targetNotUsedYet = "not used yet";
inline constexpr std::string_view targetFailed = "failed: {}";
// listTargets uses this one only when lastErrorAt is set: the relative time first, then the error.
inline constexpr std::string_view targetFailedAt = "failed {}: {}";
inline constexpr std::string_view targetSent = "sent {}";
// The mark takes shownName, so a number is echoed as typed and an address is masked.
inline constexpr std::string_view noTargetToRemove =
    "No forwarding target {} (see korvane forward list)";
inline constexpr std::string_view removedTarget = "Removed {}\n";
inline constexpr std::string_view noTargetToTest =
    "No forwarding target {} (add it first with korvane forward add)";
// The masked address, then the delivery error.
inline constexpr std::string_view testFailed = "The test to {} failed: {}";
inline constexpr std::string_view testSent = "Sent a test to {}\n";

// export, feeds import and export
inline constexpr std::string_view sinceTakes =
    "--since takes a number of hours, days or weeks, such as 12h, 7d or 2w";
// Describes the "+" suffix for a severity and above; no mark.
inline constexpr std::string_view severityTakes =
    "--severity takes low, medium, high or critical, with + for that severity and above (high+)";
inline constexpr std::string_view exportNeedsFormat = "export needs --format json, csv or md";
inline constexpr std::string_view couldNotWrite = "Could not write {}";
// Two marks: the count, then where the export went.
inline constexpr std::string_view exportedOne = "Exported {} incident to {}\n";
inline constexpr std::string_view exportedMany = "Exported {} incidents to {}\n";
inline constexpr std::string_view couldNotRead = "Could not read {}";
// Two marks, then fixed words saying no import took place.
inline constexpr std::string_view nothingImported = "{}: {}; nothing was imported";
inline constexpr std::string_view settingsNotWrittenNothingImported =
    "Could not write settings.json in {}; nothing was imported";
inline constexpr std::string_view titlesNotWritten =
    "The feeds were added, but their titles could not be written to {}";
// Indented by two blanks and ended with a newline, as one line of a list under another message.
inline constexpr std::string_view skippedFeed = "  skipped {}: {}\n";
inline constexpr std::string_view noAddress = "(no address)";
inline constexpr std::string_view exportedFeedOne = "Exported {} feed to {}\n";
inline constexpr std::string_view exportedFeedMany = "Exported {} feeds to {}\n";

// settings, resources
inline constexpr std::string_view settingsNeedsKeyValue =
    "korvane settings: give a key and its value, e.g. korvane settings notifyHigh false";
// Five marks, each ending its own line, filled in the order of the labels.
inline constexpr std::string_view resourcesSummary =
    "Bundle: {}\nEvent types: {}\nFloors: {}\nEntity files: {}\nEntities: {}\n";

// score
inline constexpr std::string_view inputTooLarge = "{}: more than {} MiB, the most it reads";
// Like cannotReadFile and emptyJSON, it begins with a mark before the colon.
inline constexpr std::string_view cannotReadIt = "{}: cannot read it";
inline constexpr std::string_view standardInput = "standard input";
inline constexpr std::string_view noStandardInput = "standard input is not available";
inline constexpr std::string_view cannotReadFile = "{}: cannot read the file";
inline constexpr std::string_view linePosition = "line {}, column {}";
// Has one mark, placed before the colon, unlike invalidJSON's two.
inline constexpr std::string_view emptyJSON = "{}: not valid JSON: it is empty";
inline constexpr std::string_view invalidJSON = "{}: not valid JSON, the error is at {}";
inline constexpr std::string_view fileError = "{}: {}";
// The quotes around events are escaped inside the literal.
inline constexpr std::string_view expectedIncidents =
    "expected an array of incidents or an object with \"events\"";
// Indented by two blanks; the first mark comes before " · ", the count after it.
inline constexpr std::string_view scoredSourcesOne = "  {} · {} source\n";
inline constexpr std::string_view scoredSourcesMany = "  {} · {} sources\n";
// One mark inside double quotes, for the text given to --now.
inline constexpr std::string_view nowExpected =
    "--now: expected a UTC time like 2026-03-01T08:15:00Z, got \"{}\"";
inline constexpr std::string_view scoreError = "korvane score: {}";

// The data folder, numbers of the last list
inline constexpr std::string_view couldNotWriteFile = "Could not write {}\n";
// No mark; the command names in it are literal.
inline constexpr std::string_view noNumberedList =
    "No numbered list yet: run korvane list or korvane history, then use its numbers";
// Two marks: the number asked for, then how many the last list held.
inline constexpr std::string_view noSuchNumber =
    "No incident numbered {} in the last list (it had {})";

// Incident and status lines
inline constexpr std::string_view markWatched = " (watched)";
// Each mark begins with a blank, since incidentLine appends them straight after the id and one
// another. This one is filled with SnoozeText::wakes.
inline constexpr std::string_view markSnoozed = " (snoozed, {})";
inline constexpr std::string_view markDismissed = " (dismissed)";
// statusLine pads both words to the longer one plus two columns, so a longer translation widens
// every row.
inline constexpr std::string_view statusFailed = "failed";
inline constexpr std::string_view statusOK = "ok";
// statusLine picks itemCountOne only for exactly 1, so 0 reads as "0 items".
inline constexpr std::string_view itemCountOne = "{} item";
inline constexpr std::string_view itemCountMany = "{} items";

// Unknown commands and usage
inline constexpr std::string_view unknownCommand = "unknown command '{}'";
// Two marks in order, the first before the dash, the second in quotes.
inline constexpr std::string_view didYouMean = "{} — did you mean '{}'?";
inline constexpr std::string_view theCommandsAre =
    "{}; the commands are: {}\nRun 'korvane help' for usage.";
// Four marks, with the command name in the second and fourth. fill uses each argument once, so the
// caller must pass that name twice.
inline constexpr std::string_view theCommandsOfAre =
    "{}; the commands of '{}' are: {}\nRun 'korvane help {}' for usage.";
inline constexpr std::string_view subcommandRequired = "korvane {}: a subcommand is required: {}\n";
inline constexpr std::string_view commandRequired = "korvane: a command is required\n";
inline constexpr std::string_view parseError = "korvane: {}\nRun 'korvane help' for usage.\n";
// Three marks: the command, the error, then the command again.
inline constexpr std::string_view commandParseError =
    "korvane {}: {}\nRun 'korvane help {}' for usage.\n";
// No marks; "\n\n" puts a blank line between its two paragraphs.
inline constexpr std::string_view helpFooter =
    "Run 'korvane help COMMAND' for a command's options. Numbers such as 3 in 'korvane show 3' "
    "are those of the last list or history output.\n\n"
    "Exit status: 0 success, 1 failure (nothing found, a file not read or not saved, another "
    "process owns the data folder), 2 usage error (an unknown command, option or value).";

// Help: what each command, option and argument is for
inline constexpr std::string_view helpKorvane =
    "KorvaneDock command line: the incident monitor's core without the tray";
// The help texts have no marks and no newline. addForwardCommands shows them turned into
// std::string for CLI11.
inline constexpr std::string_view helpHelp = "Print the commands, or one command's options";
inline constexpr std::string_view helpHelpCommand = "A command, e.g. list or feeds add";
inline constexpr std::string_view helpCompletion = "Print a shell completion script";
inline constexpr std::string_view helpCompletionShell = "bash or zsh";
inline constexpr std::string_view helpExport =
    "Write the current incidents and the 30-day history as JSON, CSV or Markdown";
inline constexpr std::string_view helpExportFormat = "json, csv or md (else from -o's extension)";
inline constexpr std::string_view helpExportSince =
    "Only incidents raised in this time: 12h, 7d, 2w";
inline constexpr std::string_view helpExportSeverity =
    "Only this severity (high), or it and above (high+)";
// helpExportOutput and helpFeedsExportOutput have the same words as separate entries.
inline constexpr std::string_view helpExportOutput = "Write to this file, not standard output";
inline constexpr std::string_view helpFeedsImport = "Add the feeds of an OPML file";
inline constexpr std::string_view helpFeedsImportFile = "OPML file, as feed readers export it";
inline constexpr std::string_view helpFeedsExport = "Write your feeds as an OPML 2.0 file";
inline constexpr std::string_view helpFeedsExportOutput = "Write to this file, not standard output";
inline constexpr std::string_view helpForward =
    "Forward incidents to ntfy topics and webhooks (Slack, Discord or any JSON)";
inline constexpr std::string_view helpForwardAdd = "Add a target: an ntfy topic or webhook address";
inline constexpr std::string_view helpForwardAddUrl = "The target's address (http or https)";
inline constexpr std::string_view helpForwardAddMin =
    "The lowest severity it receives: low, medium, high (default) or critical";
inline constexpr std::string_view helpForwardAddType =
    "ntfy, webhook, slack or discord (default: from the address)";
// Matches listTargets, which prints each address through TargetAddress::masked.
inline constexpr std::string_view helpForwardList =
    "The targets, secrets masked, with their last result";
inline constexpr std::string_view helpForwardRemove = "Remove a target";
// Both forms go through targetNamed: a number of up to five digits picks by position, and anything
// else must equal a stored address.
inline constexpr std::string_view helpForwardRemoveTarget =
    "Its address, or its number in the list";
inline constexpr std::string_view helpForwardTest = "Send a test message to a target, once";
inline constexpr std::string_view helpForwardTestTarget = "Its address, or its number in the list";
inline constexpr std::string_view helpResources =
    "Show the resource bundle in use and what its rule set and entity files hold";
inline constexpr std::string_view helpScan = "Scan every enabled source once into the data folder";
inline constexpr std::string_view helpScanJson = "Print the source statuses and incidents as JSON";
inline constexpr std::string_view helpWatch =
    "Scan on the settings' interval and print notifications, until SIGINT or SIGTERM";
inline constexpr std::string_view helpScore =
    "Group and score raw items with the bundled rules and print the incidents";
// A lone "-" as the file name stands for standard input.
inline constexpr std::string_view helpScoreFILE =
    "JSON array of raw items, or - for standard input";
inline constexpr std::string_view helpScoreJson = "Print the incidents in their JSON form";
inline constexpr std::string_view helpScoreHome = "Home country for this run (e.g. AU)";
inline constexpr std::string_view helpScoreWatch = "Watched countries for this run (e.g. GB,NZ)";
inline constexpr std::string_view helpScoreNow =
    "Processing time, ISO 8601 UTC (e.g. 2026-03-01T08:15:00Z)";
inline constexpr std::string_view helpScoreExisting =
    "Known incidents: a JSON array of incidents or an events file";
inline constexpr std::string_view helpScoreRescoreAll =
    "Drop known incidents whose items no group rebuilt";
inline constexpr std::string_view helpSettings = "Print the settings, or set one: KEY VALUE";
inline constexpr std::string_view helpSettingsKey = "One of the settings";
inline constexpr std::string_view helpSettingsValue = "Its new value; lists are comma-separated";
inline constexpr std::string_view helpSources =
    "List the sources, whether each is switched on, and its last success and result";
inline constexpr std::string_view helpFeeds =
    "Add, remove, import or export extra RSS or Atom feeds";
inline constexpr std::string_view helpFeedsList =
    "Print the extra feeds, one address a line, with its title";
inline constexpr std::string_view helpFeedsAdd = "Add a feed address (http or https)";
inline constexpr std::string_view helpFeedsAddUrl = "Feed address";
inline constexpr std::string_view helpFeedsRemove = "Remove every entry of a feed address";
inline constexpr std::string_view helpFeedsRemoveUrl = "Feed address";
inline constexpr std::string_view helpList = "Current incidents in display order";
inline constexpr std::string_view helpListAll = "Include dismissed incidents";
inline constexpr std::string_view helpListJson = "Print the incidents as JSON";
inline constexpr std::string_view helpHistory = "Incidents of the last 30 days, searched by words";
inline constexpr std::string_view helpHistoryWords = "Words that must all occur in an incident";
inline constexpr std::string_view helpShow = "An incident's details and score breakdown";
inline constexpr std::string_view helpShowIncident =
    "Its number in the last list or history, or its id";
inline constexpr std::string_view helpShowJson = "Print the incident's record as JSON";
inline constexpr std::string_view helpDismiss =
    "Dismiss incidents, e.g. dismiss 3 5 8, or every critical one";
inline constexpr std::string_view helpDismissIncidents =
    "Their numbers in the last list or history, or their ids";
inline constexpr std::string_view helpDismissCritical =
    "Dismiss every undismissed critical incident";
inline constexpr std::string_view helpClear = "Dismiss every current incident";
inline constexpr std::string_view helpRestore =
    "Bring back dismissed incidents, e.g. restore 3, or the last dismissed";
inline constexpr std::string_view helpRestoreIncidents =
    "Their numbers in the last list or history, or their ids";
inline constexpr std::string_view helpRestoreLast =
    "Restore what the last dismissal or clear dismissed";
inline constexpr std::string_view helpWatchList =
    "Watch your own words: list, add or remove a term (a product, a CVE id)";
inline constexpr std::string_view helpWatchListList =
    "Each watch term with its number of current incidents";
inline constexpr std::string_view helpWatchListAdd =
    "Watch a term; matching incidents always notify";
inline constexpr std::string_view helpWatchListAddTerm =
    "Free text, matched as whole words, any case";
inline constexpr std::string_view helpWatchListRemove = "Stop watching a term";
inline constexpr std::string_view helpWatchListRemoveTerm = "A term of the list";
// Gives the argument order as an example: the incident first, then the duration.
inline constexpr std::string_view helpSnooze =
    "Hide an incident until the time passes or it gets worse: snooze 3 8h";
inline constexpr std::string_view helpSnoozeIncident = "Its number in the last list, or its id";
inline constexpr std::string_view helpWake = "Bring a snoozed incident back now";
// Worded like helpSnoozeIncident, naming the last list only, where helpShowIncident also names
// history.
inline constexpr std::string_view helpWakeIncident = "Its number in the last list, or its id";

} // namespace korvane::Messages
