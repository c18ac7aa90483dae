// The small winged-heart courier that carries letters in and out.
export function CupidCourier() {
  return (
    <svg className="cupid-courier" viewBox="0 0 120 95" role="img" aria-label="爱心小信使">
      <path
        d="M40 44Q4 4 7 35Q-1 53 38 65M80 44Q116 4 113 35Q121 53 82 65"
        fill="#fff6ea"
        stroke="#d3b99c"
        strokeWidth={2}
      />
      <path d="M60 29C35 6 22 39 60 63C98 39 85 6 60 29" fill="#e8a5a0" />
      <circle cx={49} cy={38} r={2} fill="#76574f" />
      <circle cx={71} cy={38} r={2} fill="#76574f" />
      <path d="M54 46q6 7 12 0" stroke="#76574f" strokeWidth={2} fill="none" />
      <rect x={38} y={59} width={44} height={28} rx={4} fill="#fffaf3" stroke="#c89b80" strokeWidth={2} />
      <path d="m39 61 21 15 21-15" stroke="#c89b80" strokeWidth={2} fill="none" />
    </svg>
  );
}
