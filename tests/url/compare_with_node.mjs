// Runs every text of the corpus through our URL parser (the url_parts program) and through
// Node's built-in URL, and fails when they read any text differently, or when one of our
// serialised URLs does not read back as itself.
// Usage: node compare_with_node.mjs PATH/TO/url_parts PATH/TO/url_corpus.json
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const [driver, corpusFile] = process.argv.slice(2);
if (!driver || !corpusFile) {
  console.error('usage: compare_with_node.mjs URL_PARTS CORPUS.json');
  process.exit(2);
}

const corpus = JSON.parse(readFileSync(corpusFile, 'utf8'));
const inputs = corpus.inputs;
const ours = execFileSync(driver, [corpusFile], { encoding: 'utf8', maxBuffer: 64 << 20 })
  .split('\n')
  .filter((line) => line.length > 0)
  .map((line) => JSON.parse(line));
if (ours.length !== inputs.length) {
  console.error(`url_parts printed ${ours.length} results for ${inputs.length} inputs`);
  process.exit(1);
}

// Our parts in the shape of Node's URL properties.
function asNodeSees(parts) {
  if (!parts.valid) return { valid: false };
  const hostname = parts.host ?? '';
  const port = parts.port === null ? '' : String(parts.port);
  return {
    valid: true,
    href: parts.href,
    protocol: `${parts.scheme}:`,
    username: parts.username,
    password: parts.password,
    hostname,
    host: port ? `${hostname}:${port}` : hostname,
    port,
    pathname: parts.path,
    search: parts.query ? `?${parts.query}` : '',
    hash: parts.fragment ? `#${parts.fragment}` : '',
  };
}

function nodeSees(input) {
  let url;
  try {
    url = new URL(input);
  } catch {
    return { valid: false };
  }
  const { href, protocol, username, password, hostname, host, port, pathname, search, hash } = url;
  return { valid: true, href, protocol, username, password, hostname, host, port, pathname, search, hash };
}

let mismatches = 0;
inputs.forEach((input, i) => {
  if (ours[i].input !== input) {
    console.error(`result ${i} belongs to ${JSON.stringify(ours[i].input)}, not ${JSON.stringify(input)}`);
    process.exit(1);
  }
  const mine = asNodeSees(ours[i]);
  const theirs = nodeSees(input);
  const keys = new Set([...Object.keys(mine), ...Object.keys(theirs)]);
  const differing = [...keys].filter((key) => mine[key] !== theirs[key]);
  if (ours[i].valid && !ours[i].reads_back) differing.push('reads_back');
  if (differing.length > 0) {
    mismatches += 1;
    console.error(`MISMATCH ${JSON.stringify(input)}`);
    for (const key of differing) {
      if (key === 'reads_back') console.error(`  our href ${JSON.stringify(mine.href)} does not read back as itself`);
      else console.error(`  ${key}: ours ${JSON.stringify(mine[key])}, node ${JSON.stringify(theirs[key])}`);
    }
    if (ours[i].error) console.error(`  our error: ${ours[i].error}`);
  }
});

const valid = ours.filter((parts) => parts.valid).length;
console.log(`${inputs.length} inputs (${valid} URLs, ${inputs.length - valid} refused), ${mismatches} mismatches`);
process.exit(mismatches === 0 ? 0 : 1);
