/*
 * Generates reproducible synthetic feed items for tests from fixed tables of organisations,
 * vendors, ransomware gangs, outlets, headline stories and summary sentences. items() rolls below
 * 100 for each item to choose one of seven builders. Each builder starts from base() for the id,
 * URL and publication time, fills in source, tier, title, summary and meta, and hands the item
 * back to items(), which calls deriveFacts last. Every random choice draws from the one engine
 * seeded in the constructor, so a given seed and call sequence yields the same items; adding,
 * removing or reordering a draw shifts every later item.
 */
#include "ItemGenerator.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace korvane::test {

namespace {

// Country is a two-letter upper-case code; ransomwareClaim lowers it for its meta, while
// entities() passes it on unchanged.
struct Org {
    std::string name;
    std::string category;
    std::string country;
};

// Built once on first use and shared by the builders and entities(), so the names in items match
// the entity list.
const std::vector<Org>& organisations() {
    static const std::vector<Org> list = {
        {"Acme Bank", "bank", "AU"},
        {"Northwind Bank", "bank", "GB"},
        {"Harbour Savings", "bank", "NZ"},
        {"Coastal Credit Union", "bank", "US"},
        {"Meridian Bank", "bank", "DE"},
        {"Pacifica Bank", "bank", "AU"},
        {"Quantum Insurance", "financial", "AU"},
        {"Summit Super", "financial", "AU"},
        {"Department of Home Services", "government", "AU"},
        {"Revenue Agency", "government", "CA"},
        {"Ministry of Transport", "government", "GB"},
        {"City of Riverton", "government", "US"},
        {"St Clement Hospital", "health", "AU"},
        {"MediCore Health", "health", "US"},
        {"Harbourview Clinic", "health", "NZ"},
        {"FreshMart", "essential_consumer", "AU"},
        {"Brightwater Energy", "essential_consumer", "GB"},
        {"Telco One", "telco", "AU"},
        {"Skyline Mobile", "telco", "SG"},
        {"Orion Logistics", "large_enterprise", "US"},
        {"Helix Airlines", "large_enterprise", "AU"},
        {"Greyfield Water", "critical_infra", "AU"},
        {"Northgrid Power", "critical_infra", "US"},
        {"Westbrook University", "education", "GB"},
        {"Daily Courier Group", "media", "AU"},
    };
    return list;
}

// Every vendor needs at least one product, since builders pick from this list.
struct Vendor {
    std::string name;
    std::vector<std::string> products;
};

// Vendor names appear in titles, summaries and vendor meta, and become tech_vendor entities in
// entities().
const std::vector<Vendor>& vendors() {
    static const std::vector<Vendor> list = {
        {"Fortivault", {"Edge Gateway", "SSL VPN", "Firewall"}},
        {"Ivory Networks", {"VPN Gateway", "Load Balancer", "Router"}},
        {"Citrine Systems", {"Mail Server", "Identity Provider"}},
        {"Palomar Software", {"File Transfer", "Helpdesk Software"}},
        {"Globex Cloud", {"Hypervisor", "Container Platform", "Backup Appliance"}},
        {"Nimbus Storage", {"NAS", "Backup Software"}},
        {"Kestrel Labs", {"Browser", "Office Suite"}},
        {"Vantage Devices", {"IP Camera", "Router", "IoT Device"}},
        {"Redwood Data", {"Database Server", "ERP System"}},
        {"Oakline", {"Remote Desktop", "MDM"}},
    };
    return list;
}

// Ransomware group names, used only by ransomwareClaim, in its title, summary and group meta.
const std::vector<std::string> gangs = {"Hexlock",      "Cobalt Locker", "Ashen Spider",
                                        "Silent Viper", "Night Ledger",  "Grey Hydra"};

// Press outlet names; organisationNews picks its press-<index> source id separately from the name.
const std::vector<std::string> outlets = {
    "The Register Post", "Cyber Daily Wire", "SecurityWeek Digest",  "Breach Bulletin",
    "Infosec Times",     "Tech Herald",      "National Broadcaster", "Morning Ledger",
    "Dark Reading Room", "Bleeping Journal", "IT News Desk",         "The Record Gazette"};

const std::vector<std::string> socialAccounts = {"@threatfeed", "@ransomwatcher", "@vulnhunter",
                                                 "@soc_notes",  "@cyberalerts",   "@ir_team"};

const std::vector<std::string> vulnKinds = {
    "Improper Authentication Vulnerability", "Remote Code Execution Vulnerability",
    "Command Injection Vulnerability",       "Path Traversal Vulnerability",
    "Deserialization of Untrusted Data",     "Authentication Bypass Vulnerability",
    "Use-After-Free Vulnerability",          "Privilege Escalation Vulnerability"};

// Title templates for organisationNews, with {org} and {count} filled by replaced(); a template
// without {count} ignores the drawn count.
const std::vector<std::string> orgTemplates = {
    "{org} confirms cyber attack, customer data stolen",
    "{org} hit by ransomware attack disrupting services",
    "{org} investigating data breach affecting {count} customers",
    "Outage at {org} after cyber incident, systems offline",
    "{org} says hackers accessed personal information of {count} people",
    "{org} warns customers of phishing scam impersonating staff",
    "{org} restores systems after ransomware gang leaks stolen data",
    "Regulator fines {org} over 2025 data breach",
    "{org} staff credentials leaked on hacking forum",
    "{org} payments down for hours in suspected DDoS attack",
};

// Keyless stories: each is told several times with small changes, as different outlets do.
const std::vector<std::vector<std::string>> stories = {
    {"phishing", "campaign", "targets", "payroll", "staff", "with", "fake", "invoices"},
    {"hackers", "exploit", "popular", "wordpress", "plugin", "to", "plant", "backdoors"},
    {"police", "arrest", "teenager", "behind", "string", "of", "swatting", "attacks"},
    {"new", "infostealer", "malware", "spreads", "through", "cracked", "games", "downloads"},
    {"botnet", "of", "hijacked", "routers", "launches", "record", "ddos", "attack"},
    {"scammers", "clone", "government", "websites", "to", "steal", "tax", "refunds"},
    {"europol", "takedown", "dismantles", "ransomware", "infrastructure", "across", "europe"},
    {"deepfake", "video", "call", "tricks", "finance", "worker", "into", "transfer"},
    {"malicious", "npm", "packages", "steal", "developer", "credentials", "and", "tokens"},
    {"state-sponsored", "hackers", "breach", "telecom", "networks", "for", "espionage"},
    {"crypto", "exchange", "hacked", "hot", "wallet", "drained", "overnight"},
    {"prompt", "injection", "flaw", "lets", "attackers", "hijack", "ai", "assistant"},
    {"sim", "swapping", "gang", "charged", "over", "stolen", "cryptocurrency"},
    {"hacktivists", "deface", "municipal", "websites", "with", "political", "messages"},
    {"critical", "flaw", "in", "industrial", "control", "systems", "puts", "water", "utilities",
     "at", "risk"},
    {"credential", "stuffing", "wave", "hits", "streaming", "service", "accounts"},
    {"supply", "chain", "attack", "poisons", "software", "update", "for", "accounting", "firms"},
    {"wiper", "malware", "destroys", "data", "at", "energy", "companies"},
    {"smishing", "texts", "impersonate", "postal", "service", "delivery", "fees"},
    {"former", "employee", "charged", "with", "stealing", "customer", "records"},
    {"qr", "code", "phishing", "lures", "hit", "hotel", "guests"},
    {"magecart", "skimmer", "found", "on", "online", "ticket", "stores"},
    {"pro-russian", "hackers", "claim", "ddos", "on", "election", "websites"},
    {"fake", "browser", "update", "pushes", "remote", "access", "trojan"},
    {"researchers", "find", "exposed", "database", "with", "millions", "of", "records"},
    {"schools", "disrupted", "as", "ransomware", "hits", "education", "provider"},
    {"mobile", "banking", "trojan", "targets", "android", "users", "in", "asia"},
    {"password", "manager", "vendor", "discloses", "breach", "of", "customer", "vaults"},
    {"airport", "check-in", "systems", "down", "after", "supplier", "cyber", "incident"},
    {"mfa", "fatigue", "attack", "leads", "to", "breach", "at", "gaming", "company"},
};

// Words that storyNews swaps in or inserts when retelling a headline; they also feed the
// vocabulary.
const std::vector<std::string> fillers = {"warn",   "experts", "urgent",  "again",   "latest",
                                          "global", "major",   "massive", "ongoing", "week",
                                          "users",  "firms",   "today",   "alert",   "report"};

// Non-incident titles such as webinars, adverts, podcasts, recaps and surveys, used only by
// noise().
const std::vector<std::string> noiseTitles = {
    "Webinar: building a modern security operations centre",
    "Sponsored: why zero trust matters for your business",
    "Podcast episode 212: the state of ransomware",
    "Top 10 tips for safer passwords this holiday season",
    "Hiring: senior incident responder, remote",
    "Weekly recap: the biggest security stories of the week",
    "Report: ransomware payments fell 30 per cent of last year's total",
    "Survey finds most firms still lack an incident response plan",
};

// Summary sentences, drawn with replacement by summarySentences and by the vulnerability builders.
const std::vector<std::string> sentences = {
    "The company said it had engaged external cyber security experts and notified the "
    "relevant authorities.",
    "Customers have been urged to watch for suspicious emails and to change their passwords.",
    "It is not yet clear how many people are affected or what data was accessed.",
    "The incident was detected late on Friday and systems were taken offline as a precaution.",
    "A spokesperson said there was no evidence that payment card data had been accessed.",
    "Security researchers said the attackers appeared to be financially motivated.",
    "The national cyber security agency said it was aware of the incident and providing "
    "assistance.",
    "Names, email addresses, phone numbers and dates of birth were included in the stolen data.",
    "Some services remain unavailable while the investigation continues.",
    "Administrators are advised to apply the update immediately and review logs for signs of "
    "compromise.",
    "More than 40,000 devices remain exposed to the internet according to scanning data.",
    "The vulnerability allows a remote unauthenticated attacker to execute arbitrary code.",
    "A proof of concept exploit was published on GitHub earlier this week.",
    "The gang has claimed more than 200 victims since it emerged last year.",
    "Around 1.2 million customers were sent notification letters.",
};

// Every word of the stories, fillers and sentences: fresh headlines draw from it.
const std::vector<std::string>& vocabulary() {
    // Each text is split into lower-case runs of letters, digits and hyphens, so "40,000" gives
    // "40" and "000", while "state-sponsored" stays whole. Sorting and removing duplicates makes
    // every distinct word equally likely to be picked, however often it appears in the texts.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> all;
        const auto addWords = [&all](const std::string& text) {
            std::string word;
            // The appended space ends the last word, so it is pushed without a separate flush
            // after the loop.
            for (const char c : text + " ") {
                if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
                    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                } else if (!word.empty()) {
                    all.push_back(word);
                    word.clear();
                }
            }
        };
        for (const auto& story : stories) {
            for (const auto& word : story) {
                addWords(word);
            }
        }
        for (const auto& text : fillers) {
            addWords(text);
        }
        for (const auto& text : sentences) {
            addWords(text);
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return words;
}

// Replaces every occurrence of slot. The search resumes after the inserted value, so a value that
// itself contains slot is not expanded again; for example, "{org} fines {org}" with "Acme" becomes
// "Acme fines Acme".
std::string replaced(std::string text, const std::string& slot, const std::string& value) {
    for (size_t pos = text.find(slot); pos != std::string::npos; pos = text.find(slot, pos)) {
        text.replace(pos, slot.size(), value);
        pos += value.size();
    }
    return text;
}

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

ItemGenerator::ItemGenerator(uint32_t seed)
    : m_random(seed)
    , m_seed(seed) {}

// Uniform choice from a non-empty vector; the result refers into from, so it is valid only while
// from exists.
template <typename T>
const T& ItemGenerator::pick(const std::vector<T>& from) {
    return from[below(from.size())];
}

// Uniform integer from 0 to n-1 inclusive; n must be at least 1.
size_t ItemGenerator::below(size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(m_random);
}

// True with probability p: the draw lies in [0, 1), so a p of 0 never passes and a p of 1 always
// does.
bool ItemGenerator::chance(double p) {
    return std::uniform_real_distribution<double>(0, 1)(m_random) < p;
}

std::vector<RawItem> ItemGenerator::items(size_t count, TimePoint now) {
    std::vector<RawItem> out;
    out.reserve(count);
    // Items are independent, so the mix is only a probability per item, not an exact count in a
    // batch.
    for (size_t n = 0; n < count; ++n) {
        // The roll picks the kind: 0-9 KEV catalogue (10%), 10-19 vulnerability database (10%),
        // 20-24 breach notice (5%), 25-32 ransomware claim (8%), 33-57 organisation news (25%),
        // 58-93 story news (36%) and 94-99 noise (6%).
        const size_t roll = below(100);
        if (roll < 10) {
            out.push_back(vulnerabilityCatalogueItem(n, now));
        } else if (roll < 20) {
            out.push_back(vulnerabilityDatabaseItem(n, now));
        } else if (roll < 25) {
            out.push_back(breachNotice(n, now));
        } else if (roll < 33) {
            out.push_back(ransomwareClaim(n, now));
        } else if (roll < 58) {
            out.push_back(organisationNews(n, now));
        } else if (roll < 94) {
            out.push_back(storyNews(n, now));
        } else {
            out.push_back(noise(n, now));
        }
        // Facts are derived only once the builder has set every field of the item.
        out.back().deriveFacts();
    }
    return out;
}

// Every organisation keeps its category and country, and every vendor is entered as a US
// tech_vendor. One government agency is added with the extra string "ACSC" in its second member.
std::vector<EntityDB::Definition> ItemGenerator::entities() {
    std::vector<EntityDB::Definition> list;
    for (const auto& org : organisations()) {
        list.push_back({Entity{org.name, org.category, org.country, false}, {}, {}});
    }
    for (const auto& vendor : vendors()) {
        list.push_back({Entity{vendor.name, "tech_vendor", "US", false}, {}, {}});
    }
    list.push_back(
        {Entity{"Australian Cyber Security Centre", "government", "AU", false}, {"ACSC"}, {}});
    return list;
}

// The id joins the seed and the item index, and the URL is built from the id, so both stay stable
// for a given seed.
RawItem ItemGenerator::base(size_t n, TimePoint published) {
    RawItem item;
    item.id = "gen-" + std::to_string(m_seed) + "-" + std::to_string(n);
    item.url = "https://news.example.com/" + item.id;
    item.published = published;
    return item;
}

// Anywhere from now back to just under 80 hours earlier, in whole seconds: below(288000) yields 0
// to 287999.
TimePoint ItemGenerator::recent(TimePoint now) {
    return now - std::chrono::seconds(below(80 * 3600));
}

// Two or three syllables joined and capitalised; for example, "ka" then "vor" gives "Kavor".
std::string ItemGenerator::madeUpName() {
    static const std::vector<std::string> syllables = {"ka",  "vor", "lin", "tes", "mar", "zu",
                                                       "dre", "qui", "nol", "bra", "sen", "tix"};
    std::string name;
    for (size_t i = 0, count = 2 + below(2); i < count; ++i) {
        name += pick(syllables);
    }
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// Numbers run from CVE-2026-1000 to CVE-2026-60999, and duplicates are possible.
std::string ItemGenerator::cve() {
    return "CVE-2026-" + std::to_string(1000 + below(60000));
}

// Sentences are drawn with replacement and joined by single spaces; a count of zero gives an empty
// string.
std::string ItemGenerator::summarySentences(size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += (i > 0 ? " " : "") + pick(sentences);
    }
    return out;
}

RawItem ItemGenerator::vulnerabilityCatalogueItem(size_t n, TimePoint now) {
    // Published up to 30 days back, a wider window than recent() gives the other kinds. The CVE
    // goes both at the end of the summary and into meta beside the kev flag.
    RawItem item = base(n, now - std::chrono::seconds(below(30 * 24 * 3600)));
    const Vendor& vendor = pick(vendors());
    const std::string& product = pick(vendor.products);
    const std::string id = cve();
    item.sourceID = "cisa-kev";
    item.sourceName = "CISA KEV";
    item.tier = SourceTier::official;
    item.title = vendor.name + " " + product + " " + pick(vulnKinds);
    item.summary = vendor.name + " " + product + " contains a flaw that is being exploited. " +
                   pick(sentences) + " " + id;
    item.meta = {{"kev", "1"}, {"cve", id}, {"vendor", vendor.name}, {"product", product}};
    return item;
}

RawItem ItemGenerator::vulnerabilityDatabaseItem(size_t n, TimePoint now) {
    RawItem item = base(n, recent(now));
    const Vendor& vendor = pick(vendors());
    const std::string id = cve();
    char cvss[16];
    // below(31) gives 0 to 30, so CVSS runs from 7.0 to 10.0 in steps of 0.1; for example, 15
    // gives 8.5.
    std::snprintf(cvss, sizeof cvss, "%.1f", 7.0 + double(below(31)) / 10);
    char epss[16];
    // EPSS runs from 0.00000 to 0.96999 with five decimals; for example, a draw of 12345 gives
    // 0.12345. Both strings fit their 16-byte buffers.
    std::snprintf(epss, sizeof epss, "%.5f", double(below(97000)) / 100000);
    item.sourceID = "nvd";
    item.sourceName = "NVD";
    item.tier = SourceTier::official;
    // The product is drawn separately for the title and the summary, so the two may name different
    // products of the same vendor.
    item.title = id + " (" + vendor.name + " " + pick(vendor.products) + ")";
    item.summary = "A critical vulnerability in " + vendor.name + " " + pick(vendor.products) +
                   " allows remote code execution. " + pick(sentences);
    item.meta = {{"cve", id}, {"cvss", cvss}, {"epss", epss}, {"vendor", vendor.name}};
    return item;
}

RawItem ItemGenerator::breachNotice(size_t n, TimePoint now) {
    RawItem item = base(n, recent(now));
    const Org& org = pick(organisations());
    // Record counts run from 1,000 to 5,000,999 and appear both in the summary and as records
    // meta.
    const size_t records = 1000 + below(5'000'000);
    item.sourceID = "hibp";
    item.sourceName = "Have I Been Pwned";
    item.tier = SourceTier::official;
    item.title = org.name + " data breach";
    item.summary = "In March 2026, " + org.name + " suffered a data breach that exposed " +
                   std::to_string(records) +
                   " accounts. Email addresses, passwords and phone numbers were included.";
    item.meta = {{"records", std::to_string(records)}, {"victim", org.name}};
    return item;
}

RawItem ItemGenerator::ransomwareClaim(size_t n, TimePoint now) {
    RawItem item = base(n, recent(now));
    const Org& org = pick(organisations());
    const std::string& gang = pick(gangs);
    item.sourceID = "ransomware-tracker";
    item.sourceName = "Ransomware tracker";
    // Claims come in at social tier, and the country meta is lower-cased, so AU becomes "au".
    item.tier = SourceTier::social;
    item.title = gang + " claims attack on " + org.name;
    item.summary = "The " + gang + " ransomware group listed " + org.name +
                   " on its leak site and threatens to leak stolen data.";
    item.meta = {{"claimed", "1"},
                 {"group", gang},
                 {"victim", org.name},
                 {"country", lowerAscii(org.country)}};
    return item;
}

RawItem ItemGenerator::organisationNews(size_t n, TimePoint now) {
    RawItem item = base(n, recent(now));
    const Org& org = pick(organisations());
    const std::string count =
        pick(std::vector<std::string>{"12,000", "250,000", "1.2 million", "3 million", "800"});
    // One item in five comes from a social account and the rest from a press outlet.
    const bool social = chance(0.2);
    // The press-<index> id is drawn separately from the outlet name on the next line, so the id
    // and the name need not match.
    item.sourceID = social ? "bsky" : "press-" + std::to_string(below(outlets.size()));
    item.sourceName = social ? pick(socialAccounts) : pick(outlets);
    item.tier = social ? SourceTier::social : SourceTier::press;
    // {org} is filled first, then {count}; a template without {count} leaves the drawn count
    // unused.
    item.title = replaced(replaced(pick(orgTemplates), "{org}", org.name), "{count}", count);
    item.summary = summarySentences(2 + below(2));
    return item;
}

RawItem ItemGenerator::storyNews(size_t n, TimePoint now) {
    RawItem item = base(n, recent(now));
    std::vector<std::string> words;
    if (chance(0.5)) {
        // A headline of its own, which rarely resembles any other, often naming someone.
        for (size_t count = 6 + below(5); words.size() < count;) {
            words.push_back(pick(vocabulary()));
        }
        if (chance(0.7)) {
            // Seven times in ten, one of the drawn words becomes a made-up name.
            words[below(words.size())] = madeUpName();
        }
    } else {
        words = pick(stories);
    }
    // Retellings drop a word, swap in a filler or add one.
    if (chance(0.5)) {
        // words is never empty here: stories have at least seven words and fresh headlines at
        // least six, so after one erase at least five remain for the later picks and for
        // capitalising the title.
        words.erase(words.begin() + static_cast<long>(below(words.size())));
    }
    if (chance(0.4)) {
        words[below(words.size())] = pick(fillers);
    }
    if (chance(0.4)) {
        // The insert position goes up to words.size(), so a filler can also land at the end.
        words.insert(words.begin() + static_cast<long>(below(words.size() + 1)), pick(fillers));
    }
    std::string title;
    for (const auto& word : words) {
        title += (title.empty() ? "" : " ") + word;
    }
    // Only the first byte is upper-cased; vocabulary, story and filler words are already
    // lower-case ASCII.
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    // Tier split: rolls 0-5 give press (60%), 6-8 social (30%) and 9 extra (10%). Extra items take
    // a social account name but their own feed id.
    const size_t tierRoll = below(10);
    item.tier =
        tierRoll < 6 ? SourceTier::press : (tierRoll < 9 ? SourceTier::social : SourceTier::extra);
    item.sourceName = item.tier == SourceTier::press ? pick(outlets) : pick(socialAccounts);
    item.sourceID = item.tier == SourceTier::extra ? "extra-feed" : "feed";
    item.title = title;
    // Three items in ten have no summary; the rest get one to three sentences.
    item.summary = chance(0.3) ? "" : summarySentences(1 + below(3));
    return item;
}

// Noise is always press tier, with one summary sentence from the same pool the incident items use.
RawItem ItemGenerator::noise(size_t n, TimePoint now) {
    RawItem item = base(n, recent(now));
    item.sourceID = "press-noise";
    item.sourceName = pick(outlets);
    item.tier = SourceTier::press;
    item.title = pick(noiseTitles);
    item.summary = summarySentences(1);
    return item;
}

} // namespace korvane::test
