// Placeholder until the frame exists: shows that the embedded view loaded.
export function App() {
  return (
    <main style={{ height: "100vh", display: "grid", placeItems: "center", background: "#06060A", color: "#F2F2F2", fontFamily: "system-ui, sans-serif", margin: 0 }}>
      <p data-testid="placeholder">Ondaro</p>
    </main>
  );
}
