#!/usr/bin/env node
// Regenerates the clock's table of mainland China's public holidays from the npm package
// chinese-days, and an extract of a second, independent data set (the npm package holiday-calendar)
// that the unit test holds the table against, year by year.
//
//   node tools/update_holidays.mjs            # the newest release of each package
//   CHINESE_DAYS_VERSION=1.5.7 HOLIDAY_CALENDAR_VERSION=1.3.3 node tools/update_holidays.mjs
//
// The packages are installed into a scratch folder that is removed afterwards; nothing is fetched
// at build time and the clock needs no network for its calendar. Writes:
//   src/core/sessions/holiday_table.cpp          the table compiled into the clock
//   tests/fixtures/sessions/holiday-calendar-cn.txt  the second data set, in the holidays.txt format
// Only weekday dates are kept: the markets are closed on every Saturday and Sunday anyway, working
// weekends included. After a run, build the native preset and run `ctest --preset native -R Holiday`.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..');
const tableFile = join(repo, 'src/core/sessions/holiday_table.cpp');
const extractFile = join(repo, 'tests/fixtures/sessions/holiday-calendar-cn.txt');

const wanted = {
  'chinese-days': process.env.CHINESE_DAYS_VERSION || 'latest',
  'holiday-calendar': process.env.HOLIDAY_CALENDAR_VERSION || 'latest',
};

const scratch = mkdtempSync(join(tmpdir(), 'clock-holidays-'));
try {
  execFileSync('npm', ['install', '--prefix', scratch, '--no-save', '--no-audit', '--no-fund',
    '--loglevel=error', ...Object.entries(wanted).map(([name, version]) => `${name}@${version}`)],
    { stdio: ['ignore', 'inherit', 'inherit'] });
  const packageDir = (name) => join(scratch, 'node_modules', name);
  const versionOf = (name) => JSON.parse(readFileSync(join(packageDir(name), 'package.json'), 'utf8')).version;
  const today = new Date().toISOString().slice(0, 10);

  const primary = readChineseDays(packageDir('chinese-days'));
  const second = readHolidayCalendar(packageDir('holiday-calendar'));
  writeFileSync(tableFile, tableSource(primary, versionOf('chinese-days'), today));
  mkdirSync(dirname(extractFile), { recursive: true });
  writeFileSync(extractFile, extractText(second, versionOf('holiday-calendar'), today));
  console.log(`chinese-days ${versionOf('chinese-days')}: ${primary.firstYear}-${primary.lastYear}, ` +
    `${primary.dates.length} weekday holidays -> ${tableFile}`);
  console.log(`holiday-calendar ${versionOf('holiday-calendar')}: ${second.firstYear}-${second.lastYear}, ` +
    `${second.dates.length} weekday holidays -> ${extractFile}`);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

function isWeekday(isoDate) {
  const day = new Date(`${isoDate}T00:00:00Z`).getUTCDay();
  return day >= 1 && day <= 5;
}

function checkedDate(isoDate, where) {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(isoDate) || Number.isNaN(Date.parse(`${isoDate}T00:00:00Z`))) {
    throw new Error(`${where}: not a date: ${isoDate}`);
  }
  return isoDate;
}

// chinese-days: dist/chinese-days.json, {"holidays": {"YYYY-MM-DD": "English,中文,days", ...}, ...};
// the days of each holiday period, weekends included, and the working weekends in "workdays".
function readChineseDays(dir) {
  const data = JSON.parse(readFileSync(join(dir, 'dist/chinese-days.json'), 'utf8'));
  const all = Object.keys(data.holidays).map((d) => checkedDate(d, 'chinese-days'));
  const years = readdirSync(join(dir, 'dist/years'))
    .map((f) => /^(\d{4})\.json$/.exec(f)).filter(Boolean).map((m) => Number(m[1]));
  const firstYear = Math.min(...years);
  const lastYear = Math.max(...years);
  for (let y = firstYear; y <= lastYear; ++y) {
    if (!all.some((d) => d.startsWith(`${y}-`))) throw new Error(`chinese-days: no holiday in ${y}`);
  }
  const names = new Map(Object.entries(data.holidays).map(([d, v]) => [d, v.split(',')[1] || '']));
  const dates = all.filter(isWeekday).filter((d) => Number(d.slice(0, 4)) >= firstYear).sort();
  return { firstYear, lastYear, dates, names };
}

// holiday-calendar: data/index.json names each region's years; data/CN/YYYY.json lists dates of
// type "public_holiday" (weekends of a holiday period included) and "transfer_workday".
function readHolidayCalendar(dir) {
  const index = JSON.parse(readFileSync(join(dir, 'data/index.json'), 'utf8'));
  const region = index.regions.find((r) => r.name === 'CN');
  const dates = [];
  for (let y = region.startYear; y <= region.endYear; ++y) {
    const year = JSON.parse(readFileSync(join(dir, `data/CN/${y}.json`), 'utf8'));
    for (const entry of year.dates) {
      if (entry.type === 'public_holiday' && isWeekday(checkedDate(entry.date, 'holiday-calendar'))) {
        dates.push(entry.date);
      }
    }
  }
  return { firstYear: region.startYear, lastYear: region.endYear, dates: [...new Set(dates)].sort() };
}

function tableSource(table, version, today) {
  // One line per holiday period and year, named as the package names it.
  const rows = [];
  let line = null;
  for (const d of table.dates) {
    const year = d.slice(0, 4);
    const name = table.names.get(d);
    if (!line || line.year !== year || line.name !== name) {
      if (line) rows.push(line);
      line = { year, name, dates: [] };
    }
    line.dates.push(d.replaceAll('-', ''));
  }
  if (line) rows.push(line);
  const body = rows.map((r) => `    ${r.dates.map((d) => `${d},`).join(' ')}  // ${r.name}`).join('\n');
  return `// Generated by tools/update_holidays.mjs on ${today}; do not edit by hand, run the script again.
// Source: the npm package chinese-days ${version} (dist/chinese-days.json), which transcribes the
// State Council's yearly notices on public holidays (国务院办公厅关于部分节假日安排的通知) and cites
// each one in its source. Covers ${table.firstYear} to ${table.lastYear}. Only the holidays that fall on a weekday
// are listed: the markets are closed on Saturdays and Sundays anyway, working weekends included.
#include "core/sessions/holiday_table.h"

namespace clk {

namespace {
constexpr std::int32_t kWeekdayHolidays[] = {
${body}
};
}  // namespace

const PublicHolidayTable& PublicHolidays() {
  static const PublicHolidayTable table{${table.firstYear}, ${table.lastYear}, kWeekdayHolidays, "chinese-days ${version}"};
  return table;
}

}  // namespace clk
`;
}

function extractText(table, version, today) {
  return `# Weekday public holidays of mainland China from the npm package holiday-calendar ${version}
# (data/CN/YYYY.json, type public_holiday), written by tools/update_holidays.mjs on ${today}.
# The unit test compares it with the clock's table (src/core/sessions/holiday_table.cpp) for every
# year both cover. Same format as the holidays.txt that a user may put in the settings folder.
years: ${table.firstYear}-${table.lastYear}
${table.dates.join('\n')}
`;
}
